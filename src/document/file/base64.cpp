/*
 * Converts between bytes and base64 text, three bytes to four characters at a time, with a
 * separate step for a short tail. Encoding reads kAlphabet directly and decoding uses kReverse,
 * which is built from it at compile time, so the two directions cannot disagree. Both size the
 * output up front and then write through a raw pointer, so the size formulas must match the writes
 * exactly.
 */
#include "base64.h"

#include <array>
#include <cstdint>

namespace zuv::doc::file {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeReverse() {
    std::array<std::int8_t, 256> table{};
    // Characters outside the alphabet stay at -1, which the decoder tests as a negative value.
    for (auto& v : table)
        v = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto kReverse = makeReverse();

} // namespace

void base64Append(std::string& out, const void* data, std::size_t size) {
    const auto* in = static_cast<const unsigned char*>(data);
    const std::size_t start = out.size();
    out.resize(start + (size + 2) / 3 * 4);
    // Taken after the resize, which may move the buffer. For the same reason the input must not
    // lie inside `out`.
    char* o = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes form one 24-bit number, cut into four 6-bit indexes: "Man" becomes "TWFu".
        const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) |
                                std::uint32_t(in[i + 2]);
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    // One or two bytes are left over: "M" becomes "TQ==" and "Ma" becomes "TWE=".
    if (const std::size_t rest = size - i; rest > 0) {
        std::uint32_t v = std::uint32_t(in[i]) << 16;
        if (rest == 2) v |= std::uint32_t(in[i + 1]) << 8;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

std::string base64Encode(std::string_view bytes) {
    std::string out;
    base64Append(out, bytes.data(), bytes.size());
    return out;
}

Result<std::string> base64Decode(std::string_view text) {
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // A single leftover character carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return Error{kBase64BadLength};
    // A tail of 2 or 3 characters yields 1 or 2 bytes, so the 6 characters "TWFuTQ" give 3 + 1 =
    // 4.
    std::string out(text.size() / 4 * 3 + (text.size() % 4 ? text.size() % 4 - 1 : 0), '\0');
    char* o = out.data();
    std::size_t i = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    for (; i + 4 <= text.size(); i += 4) {
        const int a = kReverse[in[i]], b = kReverse[in[i + 1]], c = kReverse[in[i + 2]],
                  d = kReverse[in[i + 3]];
        // Valid values are 0 to 63, so the combined value is negative only if at least one of them
        // is -1.
        if ((a | b | c | d) < 0) return Error{kBase64BadCharacter};
        const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) |
                                (std::uint32_t(c) << 6) | std::uint32_t(d);
        *o++ = char(v >> 16);
        *o++ = char((v >> 8) & 0xFF);
        *o++ = char(v & 0xFF);
    }
    if (const std::size_t rest = text.size() - i; rest > 0) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < rest; ++k) {
            const int x = kReverse[in[i + k]];
            if (x < 0) return Error{kBase64BadCharacter};
            // Shifts run 18, 12, 6, placing the characters as in a full group. For "TQ", 19 and 16
            // give 0x4D0000, whose top byte is "M".
            v |= std::uint32_t(x) << (18 - 6 * k);
        }
        *o++ = char(v >> 16);
        if (rest == 3) *o++ = char((v >> 8) & 0xFF);
    }
    return out;
}

} // namespace zuv::doc::file
