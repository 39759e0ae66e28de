/*
 * Builds random ids and base 36 text. Each thread seeds its own generator on first use, so newId
 * needs no lock.
 */
#include "ids.h"

#include <random>

namespace zuv::doc {

std::string newId() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<unsigned long long> dist;
    unsigned char bytes[16];
    for (int half = 0; half < 2; ++half) {
        unsigned long long v = dist(engine);
        for (int i = 0; i < 8; ++i)
            bytes[half * 8 + i] = static_cast<unsigned char>(v >> (8 * i));
    }
    // Fixing these bits leaves 122 random ones: 0xff becomes 0x4f here and 0xbf in byte 8.
    bytes[6] = (bytes[6] & 0x0f) | 0x40; // version 4
    bytes[8] = (bytes[8] & 0x3f) | 0x80; // RFC 4122 variant
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 15]);
    }
    return out;
}

std::string newImageId(std::string_view prefix) {
    return std::string(prefix) + newId();
}

std::string toBase36(unsigned long long v) {
    std::string s;
    // Digits emerge lowest first, hence the insertion at the front. The body runs once even for 0,
    // giving "0"; 1295 gives "zz".
    do {
        s.insert(s.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
        v /= 36;
    } while (v);
    return s;
}

} // namespace zuv::doc
