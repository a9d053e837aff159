// Wiping of secrets (passwords, their hashes, nonces, proofs) once they are
// no longer needed, in a way the compiler may not drop as a dead store.
#pragma once

#include <cstddef>
#include <string>

void SecretWipe(void* data, size_t size);
// Overwrites the whole capacity in use and empties the text.
void SecretWipe(std::string& text);

// A text that wipes itself when it goes.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string text) : text_(std::move(text)) {}
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { SecretWipe(text_); }

    std::string& Get() { return text_; }
    const std::string& Get() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }
    void Assign(const char* text) {
        SecretWipe(text_);
        if (text) text_ = text;
    }

private:
    std::string text_;
};
