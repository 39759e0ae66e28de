#pragma once
// A value or one error string: what every host function returns instead of throwing.
// The error text is shown to the user or logged unchanged, so it is a message, not a code.

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zuv::host {

struct Failure {
    std::string message;
};

template <class T> class Outcome {
    static_assert(!std::is_reference_v<T>, "Outcome holds values, not references");

  public:
    using value_type = T;

    Outcome(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    // Converting constructor so a command can `return "text";` or `return json::array();`.
    template <class U = T>
    requires(std::constructible_from<T, U&&> && !std::same_as<std::remove_cvref_t<U>, Failure> &&
             !std::same_as<std::remove_cvref_t<U>, Outcome>) Outcome(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Precondition: ok().
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }

    // Empty when ok().
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_).message;
    }

  private:
    std::variant<T, Failure> state_;
};

template <> class Outcome<void> {
  public:
    using value_type = void;

    Outcome() = default;
    Outcome(Failure failure) : error_(std::move(failure.message)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }

    const std::string& error() const {
        static const std::string none;
        return error_ ? *error_ : none;
    }

  private:
    std::optional<std::string> error_;
};

template <class T> struct IsOutcome : std::false_type {};
template <class T> struct IsOutcome<Outcome<T>> : std::true_type {};

} // namespace zuv::host
