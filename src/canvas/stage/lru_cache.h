#pragma once
// A least-recently-used map from text keys to values, bounded by an entry count and a byte
// budget. Pinned keys are never evicted, so a cache whose pinned entries alone pass the
// limits stays over them. Not thread-safe: owners lock around it when workers share it.

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zuv::canvas {

template <class V> class LruCache {
  public:
    // 0 for either limit means unbounded.
    LruCache(size_t maxEntries, size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

    // A hit moves the entry to the most recent end.
    V* get(const std::string& key) {
        auto it = map_.find(key);
        if (it == map_.end()) return nullptr;
        order_.splice(order_.end(), order_, it->second);
        return &it->second->value;
    }
    const V* peek(const std::string& key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second->value;
    }
    bool contains(const std::string& key) const { return map_.count(key) > 0; }

    // Inserts or replaces, then evicts; returns the evicted keys (oldest first).
    std::vector<std::string> put(const std::string& key, V value, size_t bytes) {
        remove(key);
        order_.push_back({key, std::move(value), bytes});
        map_[key] = std::prev(order_.end());
        bytes_ += bytes;
        return evict();
    }
    bool remove(const std::string& key) {
        auto it = map_.find(key);
        if (it == map_.end()) return false;
        bytes_ -= it->second->bytes;
        order_.erase(it->second);
        map_.erase(it);
        return true;
    }
    // Removes every entry `drop` answers true for.
    template <class F> size_t removeIf(F&& drop) {
        size_t n = 0;
        for (auto it = order_.begin(); it != order_.end();) {
            if (drop(it->key, it->value)) {
                bytes_ -= it->bytes;
                map_.erase(it->key);
                it = order_.erase(it);
                ++n;
            } else {
                ++it;
            }
        }
        return n;
    }
    void clear() {
        order_.clear();
        map_.clear();
        bytes_ = 0;
    }
    std::vector<std::string> setPinned(std::unordered_set<std::string> keys) {
        pinned_ = std::move(keys);
        return evict();
    }
    bool pinned(const std::string& key) const { return pinned_.count(key) > 0; }

    size_t size() const { return map_.size(); }
    size_t bytes() const { return bytes_; }
    size_t maxEntries() const { return maxEntries_; }
    size_t maxBytes() const { return maxBytes_; }
    // Keys from least to most recently used.
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const Entry& e : order_)
            out.push_back(e.key);
        return out;
    }

  private:
    struct Entry {
        std::string key;
        V value;
        size_t bytes;
    };
    bool over() const {
        return (maxEntries_ && map_.size() > maxEntries_) || (maxBytes_ && bytes_ > maxBytes_);
    }
    // From the oldest entry, skipping pinned keys, until both limits hold.
    std::vector<std::string> evict() {
        std::vector<std::string> gone;
        for (auto it = order_.begin(); over() && it != order_.end();) {
            if (pinned_.count(it->key)) {
                ++it;
                continue;
            }
            gone.push_back(it->key);
            bytes_ -= it->bytes;
            map_.erase(it->key);
            it = order_.erase(it);
        }
        return gone;
    }

    size_t maxEntries_, maxBytes_;
    size_t bytes_ = 0;
    std::list<Entry> order_; // least recent first
    std::unordered_map<std::string, typename std::list<Entry>::iterator> map_;
    std::unordered_set<std::string> pinned_;
};

} // namespace zuv::canvas
