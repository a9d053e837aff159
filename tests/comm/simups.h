// A simulated smart UPS: it takes the bytes a device sends, one at a time,
// and answers from its tables as a smart UPS does: "Y" with "SM", a value
// letter with its value, "-" after a stepped setting's letter with the next
// value of its list, "-" and 8 columns after a text setting's letter with a
// new text, a doubled letter only when the second came more than a second
// after the first. On cue it puts alert characters before or inside its
// next answer, answers a letter with raw bytes (garbage, a cut or endless
// answer), or goes silent.
#pragma once

#include <map>
#include <string>
#include <vector>

struct SimUps {
    std::map<char, std::string> values;                   // read-only items
    std::map<char, std::vector<std::string>> lists;       // stepped settings
    std::map<char, size_t> at;                            // their positions
    std::map<char, std::string> texts;                    // 8-column settings
    std::map<char, std::string> raw;                      // answered verbatim
    std::string before;                                   // put before the next answer
    std::string inside;                                   // put after its first character
    bool silent = false;
    bool stepAlert = false; // answer a step with "|" first, as a UPS does
    std::string stepAnswer = "OK";
    bool stepMute = false;  // take steps without answering
    std::string out;                                      // bytes for the device
    std::vector<std::string> commands;                    // what it was asked, in order
    std::vector<long long> commandAt;                     // when

    static SimUps Standard() {
        SimUps u;
        u.values = {{'Q', "08"}, {'f', "100.0"}, {'j', "0045:"}, {'B', "27.35"}, {'L', "118.5"},
                    {'9', "00"}, {'~', "00"},   {'8', "00"},    {'\'', "00"},   {'w', "05"},
                    {'\x12', "1234"}, {'7', "0F"}, {'V', "GWD"}, {'X', "OK"}, {'A', "OK"}};
        u.lists = {{'u', {"115", "120", "125"}}, {'l', {"097", "100", "103"}}, {'e', {"00", "15", "50", "90"}}};
        u.texts = {{'c', "UPS_IDEN"}};
        return u;
    }

    // One byte from the device at the given time.
    void Take(char c, long long nowMs) {
        if (entering_) {
            entry_ += c;
            if (entry_.size() == 8) {
                entering_ = false;
                texts[lastRead_] = entry_;
                Log("-" + entry_, nowMs);
                Answer("OK");
            }
            return;
        }
        if (doubled_ && c == doubledLetter_) {
            doubled_ = false;
            Log(std::string(2, c), nowMs);
            if (raw.count(c)) {
                if (!silent) out += raw[c];
                return;
            }
            Answer(nowMs - doubledAt_ > 1000 ? "OK" : "NA");
            return;
        }
        doubled_ = false;
        if (c == 'K' || c == 'Z') {
            doubled_ = true;
            doubledLetter_ = c;
            doubledAt_ = nowMs;
            return;
        }
        Log(std::string(1, c), nowMs);
        if (silent) return;
        auto r = raw.find(c);
        if (r != raw.end() && !entering_) {
            out += r->second;
            return;
        }
        if (c == 'Y') return Answer("SM");
        if (c == '-') {
            auto l = lists.find(lastRead_);
            if (l != lists.end()) {
                size_t& i = at[lastRead_];
                i = (i + 1) % l->second.size();
                if (stepMute) return;
                return Answer(stepAlert ? "|" + stepAnswer : stepAnswer);
            }
            if (texts.count(lastRead_)) {
                commands.pop_back(); // logged whole once its 8 columns came
                commandAt.pop_back();
                entering_ = true;
                entry_.clear();
                return;
            }
            return Answer("NA");
        }
        lastRead_ = c;
        if (values.count(c)) return Answer(values[c]);
        if (lists.count(c)) return Answer(lists[c][at[c]]);
        if (texts.count(c)) return Answer(texts[c]);
        Answer("NA");
    }

    std::string Current(char letter) { return lists[letter][at[letter]]; }

private:
    void Log(const std::string& command, long long nowMs) {
        commands.push_back(command);
        commandAt.push_back(nowMs);
    }
    void Answer(const std::string& text) {
        if (silent) return;
        std::string a = text;
        if (!inside.empty() && !a.empty()) {
            a.insert(1, inside);
            inside.clear();
        }
        out += before + a + "\r\n";
        before.clear();
    }

    char lastRead_ = 0;
    bool entering_ = false;
    std::string entry_;
    bool doubled_ = false;
    char doubledLetter_ = 0;
    long long doubledAt_ = 0;
};
