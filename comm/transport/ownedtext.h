// A text owned by one object: its own heap copy, or none at all (which is
// not the same as an empty text).
#pragma once

#include <cstring>
#include <memory>

class OwnedText {
public:
    OwnedText() = default;
    explicit OwnedText(const char* text) { Set(text); }
    OwnedText(const OwnedText& other) { Set(other.Get()); }
    OwnedText& operator=(const OwnedText& other) {
        if (this != &other) Set(other.Get());
        return *this;
    }
    OwnedText(OwnedText&&) noexcept = default;
    OwnedText& operator=(OwnedText&&) noexcept = default;

    const char* Get() const { return text_.get(); }
    // Stores a copy; null leaves no text. The copy is made before the old
    // text goes, so the argument may point into it.
    void Set(const char* text) {
        if (!text) {
            text_.reset();
            return;
        }
        size_t size = strlen(text) + 1;
        std::unique_ptr<char[]> copy(new char[size]);
        memcpy(copy.get(), text, size);
        text_ = std::move(copy);
    }
    void Clear() { text_.reset(); }
    // A fresh copy for a caller that keeps it (null when there is no text).
    std::unique_ptr<char[]> Copy() const {
        if (!text_) return nullptr;
        size_t size = strlen(text_.get()) + 1;
        std::unique_ptr<char[]> copy(new char[size]);
        memcpy(copy.get(), text_.get(), size);
        return copy;
    }

private:
    std::unique_ptr<char[]> text_;
};
