// The shared GCIP test vectors of tests/data/gcip_vectors.txt (its header
// describes the format), for every test that needs GCIP texts.
#pragma once

#include <string>
#include <vector>

struct GcipVector {
    std::string kind;    // "msg", "value" or "community"
    std::string name;
    std::string decode;  // msg: "items", "bare" or "none"
    std::string reply;   // msg: "ok" or "bad"; value, community: "ok" or "refused"
    std::string text;    // unescaped
};

// Every vector of the file in file order; empty (and a test failure) when the
// file cannot be read or a line is malformed.
const std::vector<GcipVector>& GcipVectors();
// The vectors of one kind.
std::vector<GcipVector> GcipVectorsOf(const std::string& kind);
// The text of the msg vector with that name; a test failure when missing.
std::string GcipVectorText(const std::string& name);
// Unescapes \t, \n, \\ and \xHH; false on a bad escape.
bool UnescapeGcipVector(const std::string& in, std::string* out);
// Path of the vector file.
std::string GcipVectorPath();
