// Alerts waiting for room in one client's alert pipe, bounded in bytes.
// When full it gives up its oldest alerts for newer ones: first the oldest
// alert of items that a later alert tells again, then the oldest, so the
// newest state of every item stays.
#pragma once

#include <deque>
#include <string>

class AlertQueue {
public:
    // Alert bytes (each text with its NUL) queued at most.
    static constexpr size_t kBytes = 256 * 1024;

    explicit AlertQueue(size_t capacity = kBytes) : capacity_(capacity) {}

    // Queues the alert behind the others, giving up old ones while there is
    // no room: how many were given up. An alert larger than the whole
    // queue is not queued.
    long Push(const std::string& text, long long now);
    bool Empty() const { return alerts_.empty(); }
    size_t Count() const { return alerts_.size(); }
    // The oldest alert; the queue must not be empty.
    const std::string& Front() const { return alerts_.front().text; }
    // Takes the oldest alert off once it is written: there is room again.
    void PopFront();
    size_t Bytes() const { return bytes_; }
    // When the queue last had no room for an alert; -1 when it has had
    // room since.
    long long FullSince() const { return fullSince_; }

    // The item codes of a GCIP text, as one key.
    static std::string ItemsOf(const std::string& alert);

private:
    struct Queued {
        std::string text;
        std::string items; // the item codes it carries
    };

    size_t capacity_;
    std::deque<Queued> alerts_;
    size_t bytes_ = 0;
    long long fullSince_ = -1;
};
