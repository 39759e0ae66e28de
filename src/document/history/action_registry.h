#pragma once
// The action registry: every document-changing editor operation runs inside a named
// action, whose record says how many history entries it should leave and which label its
// entry takes. The action stack holds the records of the actions now running, so a commit
// made deep inside one can be named after the outermost action that has a label.

#include "document/result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::doc::history {

enum class ActionBoundary { Atomic, Gesture, AsyncFinal };
std::string_view boundaryName(ActionBoundary b); // "atomic", "gesture", "async-final"

struct ActionRecord {
    std::string actionId;
    std::string domain = "editor";
    std::string userAction; // one-line description
    ActionBoundary boundary = ActionBoundary::Atomic;
    int expectedEntries = 1;
    int noOpEntries = 0;
    std::optional<int> pendingEntries;  // null in every record so far
    std::optional<int> progressEntries; // null in every record so far
    int failureEntries = 0;
    bool requiresHistoryWriter = true;
    std::string source = "editor";
    std::vector<std::string> sources = {"editor"};
    std::string historyLabel; // short label key; empty when the action names no entry
};

// The registered record, or for an unknown id {domain "editor", userAction = the id,
// boundary atomic, source "editor"} without a label.
ActionRecord actionRecord(std::string_view actionId);
bool isRegisteredAction(std::string_view actionId);
// Every registered action id, in registry order.
std::vector<std::string> registeredActionIds();

// Label key a tool gives an entry when neither the caller nor a running action names it;
// empty for tools without one. Tool ids as the toolbar uses them ("select", "rect", ...).
std::string defaultToolLabel(std::string_view toolId);

// The actions now running, innermost last.
class ActionStack {
  public:
    void push(ActionRecord record) { stack_.push_back(std::move(record)); }
    void pop() {
        if (!stack_.empty()) stack_.pop_back();
    }
    bool empty() const { return stack_.empty(); }
    size_t depth() const { return stack_.size(); }
    // The label of the outermost running action that has one; empty when none does.
    std::string outermostLabel() const;
    const std::vector<ActionRecord>& records() const { return stack_; }

  private:
    std::vector<ActionRecord> stack_;
};

// Error of runAction without a reducer: "Undo action " + id + " requires an editor reducer".
std::string missingReducerError(std::string_view actionId);

// Runs `reducer` with the action's record on `stack`, popped again however the reducer
// ends. The reducer's error is passed on.
Result<bool> runAction(ActionStack& stack, std::string_view actionId,
                       const std::function<Result<bool>()>& reducer);

} // namespace zuv::doc::history
