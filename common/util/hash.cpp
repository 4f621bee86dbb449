#include "common/util/hash.h"

#include "common/data/datastream.h"

#include <cstring>
#include <utility>

namespace
{

using Pair = std::pair<uint64_t, uint64_t>;

constexpr uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr uint64_t k1 = 0xb492b66fbe98f273ULL;
constexpr uint64_t k2 = 0x9ae16a3b2f90404fULL;
constexpr uint64_t kMul = 0x9ddfea08eb382d69ULL;

constexpr uint32_t c1 = 0xcc9e2d51;
constexpr uint32_t c2 = 0x1b873593;

// Unaligned little-endian loads; the machine is little-endian.
uint64_t fetch64(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t fetch32(const char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t rotate32(uint32_t v, int shift)
{
    return shift == 0 ? v : ((v >> shift) | (v << (32 - shift)));
}

uint64_t rotate64(uint64_t v, int shift)
{
    return shift == 0 ? v : ((v >> shift) | (v << (64 - shift)));
}

uint64_t shiftMix(uint64_t v)
{
    return v ^ (v >> 47);
}

uint32_t fmix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

uint32_t mur(uint32_t a, uint32_t h)
{
    a *= c1;
    a = rotate32(a, 17);
    a *= c2;
    h ^= a;
    h = rotate32(h, 19);
    return h * 5 + 0xe6546b64;
}

uint32_t hash32Len0to4(const char* s, size_t len)
{
    uint32_t b = 0;
    uint32_t c = 9;
    for (size_t i = 0; i < len; ++i)
    {
        const signed char v = static_cast<signed char>(s[i]);
        b = b * c1 + static_cast<uint32_t>(v);
        c ^= b;
    }
    return fmix(mur(b, mur(static_cast<uint32_t>(len), c)));
}

uint32_t hash32Len5to12(const char* s, size_t len)
{
    uint32_t a = static_cast<uint32_t>(len), b = a * 5, c = 9, d = b;
    a += fetch32(s);
    b += fetch32(s + len - 4);
    c += fetch32(s + ((len >> 1) & 4));
    return fmix(mur(c, mur(b, mur(a, d))));
}

uint32_t hash32Len13to24(const char* s, size_t len)
{
    const uint32_t a = fetch32(s - 4 + (len >> 1));
    const uint32_t b = fetch32(s + 4);
    const uint32_t c = fetch32(s + len - 8);
    const uint32_t d = fetch32(s + (len >> 1));
    const uint32_t e = fetch32(s);
    const uint32_t f = fetch32(s + len - 4);
    const uint32_t h = static_cast<uint32_t>(len);
    return fmix(mur(f, mur(e, mur(d, mur(c, mur(b, mur(a, h)))))));
}

uint32_t cityHash32(const char* s, size_t len)
{
    if (len <= 4)
        return hash32Len0to4(s, len);
    if (len <= 12)
        return hash32Len5to12(s, len);
    if (len <= 24)
        return hash32Len13to24(s, len);

    uint32_t h = static_cast<uint32_t>(len), g = c1 * h, f = g;
    const uint32_t a0 = rotate32(fetch32(s + len - 4) * c1, 17) * c2;
    const uint32_t a1 = rotate32(fetch32(s + len - 8) * c1, 17) * c2;
    const uint32_t a2 = rotate32(fetch32(s + len - 16) * c1, 17) * c2;
    const uint32_t a3 = rotate32(fetch32(s + len - 12) * c1, 17) * c2;
    const uint32_t a4 = rotate32(fetch32(s + len - 20) * c1, 17) * c2;
    h ^= a0;
    h = rotate32(h, 19);
    h = h * 5 + 0xe6546b64;
    h ^= a2;
    h = rotate32(h, 19);
    h = h * 5 + 0xe6546b64;
    g ^= a1;
    g = rotate32(g, 19);
    g = g * 5 + 0xe6546b64;
    g ^= a3;
    g = rotate32(g, 19);
    g = g * 5 + 0xe6546b64;
    f += a4;
    f = rotate32(f, 19);
    f = f * 5 + 0xe6546b64;
    size_t iters = (len - 1) / 20;
    do
    {
        const uint32_t b0 = rotate32(fetch32(s) * c1, 17) * c2;
        const uint32_t b1 = fetch32(s + 4);
        const uint32_t b2 = rotate32(fetch32(s + 8) * c1, 17) * c2;
        const uint32_t b3 = rotate32(fetch32(s + 12) * c1, 17) * c2;
        const uint32_t b4 = fetch32(s + 16);
        h ^= b0;
        h = rotate32(h, 18);
        h = h * 5 + 0xe6546b64;
        f += b1;
        f = rotate32(f, 19);
        f = f * c1;
        g += b2;
        g = rotate32(g, 18);
        g = g * 5 + 0xe6546b64;
        h ^= b3 + b1;
        h = rotate32(h, 19);
        h = h * 5 + 0xe6546b64;
        g ^= b4;
        g = __builtin_bswap32(g) * 5;
        h += b4 * 5;
        h = __builtin_bswap32(h);
        f += b0;
        // (f, h, g) <- (g, f, h)
        std::swap(f, h);
        std::swap(f, g);
        s += 20;
    } while (--iters != 0);
    g = rotate32(g, 11) * c1;
    g = rotate32(g, 17) * c1;
    f = rotate32(f, 11) * c1;
    f = rotate32(f, 17) * c1;
    h = rotate32(h + g, 19);
    h = h * 5 + 0xe6546b64;
    h = rotate32(h, 17) * c1;
    h = rotate32(h + f, 19);
    h = h * 5 + 0xe6546b64;
    h = rotate32(h, 17) * c1;
    return h;
}

uint64_t hashLen16(uint64_t u, uint64_t v, uint64_t mul)
{
    uint64_t a = (u ^ v) * mul;
    a ^= (a >> 47);
    uint64_t b = (v ^ a) * mul;
    b ^= (b >> 47);
    b *= mul;
    return b;
}

// Hash128to64 of (u as the low half, v as the high half).
uint64_t hashLen16(uint64_t u, uint64_t v)
{
    return hashLen16(u, v, kMul);
}

uint64_t hashLen0to16(const char* s, size_t len)
{
    if (len >= 8)
    {
        const uint64_t mul = k2 + len * 2;
        const uint64_t a = fetch64(s) + k2;
        const uint64_t b = fetch64(s + len - 8);
        const uint64_t c = rotate64(b, 37) * mul + a;
        const uint64_t d = (rotate64(a, 25) + b) * mul;
        return hashLen16(c, d, mul);
    }
    if (len >= 4)
    {
        const uint64_t mul = k2 + len * 2;
        const uint64_t a = fetch32(s);
        return hashLen16(len + (a << 3), fetch32(s + len - 4), mul);
    }
    if (len > 0)
    {
        const uint8_t a = static_cast<uint8_t>(s[0]);
        const uint8_t b = static_cast<uint8_t>(s[len >> 1]);
        const uint8_t c = static_cast<uint8_t>(s[len - 1]);
        const uint32_t y = static_cast<uint32_t>(a) + (static_cast<uint32_t>(b) << 8);
        const uint32_t z = static_cast<uint32_t>(len) + (static_cast<uint32_t>(c) << 2);
        return shiftMix(y * k2 ^ z * k0) * k2;
    }
    return k2;
}

uint64_t hashLen17to32(const char* s, size_t len)
{
    const uint64_t mul = k2 + len * 2;
    const uint64_t a = fetch64(s) * k1;
    const uint64_t b = fetch64(s + 8);
    const uint64_t c = fetch64(s + len - 8) * mul;
    const uint64_t d = fetch64(s + len - 16) * k2;
    return hashLen16(rotate64(a + b, 43) + rotate64(c, 30) + d, a + rotate64(b + k2, 18) + c, mul);
}

Pair weakHashLen32WithSeeds(uint64_t w, uint64_t x, uint64_t y, uint64_t z, uint64_t a, uint64_t b)
{
    a += w;
    b = rotate64(b + a + z, 21);
    const uint64_t c = a;
    a += x;
    a += y;
    b += rotate64(a, 44);
    return {a + z, b + c};
}

Pair weakHashLen32WithSeeds(const char* s, uint64_t a, uint64_t b)
{
    return weakHashLen32WithSeeds(fetch64(s), fetch64(s + 8), fetch64(s + 16), fetch64(s + 24), a, b);
}

uint64_t hashLen33to64(const char* s, size_t len)
{
    const uint64_t mul = k2 + len * 2;
    uint64_t a = fetch64(s) * k2;
    uint64_t b = fetch64(s + 8);
    const uint64_t c = fetch64(s + len - 24);
    const uint64_t d = fetch64(s + len - 32);
    const uint64_t e = fetch64(s + 16) * k2;
    const uint64_t f = fetch64(s + 24) * 9;
    const uint64_t g = fetch64(s + len - 8);
    const uint64_t h = fetch64(s + len - 16) * mul;
    const uint64_t u = rotate64(a + g, 43) + (rotate64(b, 30) + c) * 9;
    const uint64_t v = ((a + g) ^ d) + f + 1;
    const uint64_t w = __builtin_bswap64((u + v) * mul) + h;
    const uint64_t x = rotate64(e + f, 42) + c;
    const uint64_t y = (__builtin_bswap64((v + w) * mul) + g) * mul;
    const uint64_t z = e + f + c;
    a = __builtin_bswap64((x + z) * mul + y) + b;
    b = shiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

uint64_t cityHash64(const char* s, size_t len)
{
    if (len <= 16)
        return hashLen0to16(s, len);
    if (len <= 32)
        return hashLen17to32(s, len);
    if (len <= 64)
        return hashLen33to64(s, len);

    // Over 64 bytes: hash the end first, then loop over 64-byte chunks keeping
    // 56 bytes of state in v, w, x, y and z.
    uint64_t x = fetch64(s + len - 40);
    uint64_t y = fetch64(s + len - 16) + fetch64(s + len - 56);
    uint64_t z = hashLen16(fetch64(s + len - 48) + len, fetch64(s + len - 24));
    Pair v = weakHashLen32WithSeeds(s + len - 64, len, z);
    Pair w = weakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + fetch64(s);

    len = (len - 1) & ~static_cast<size_t>(63);
    do
    {
        x = rotate64(x + y + v.first + fetch64(s + 8), 37) * k1;
        y = rotate64(y + v.second + fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + fetch64(s + 40);
        z = rotate64(z + w.first, 33) * k1;
        v = weakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = weakHashLen32WithSeeds(s + 32, z + w.second, y + fetch64(s + 16));
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    return hashLen16(hashLen16(v.first, w.first) + shiftMix(y) * k1 + z, hashLen16(v.second, w.second) + x);
}

uint64_t cityHash64WithSeeds(const char* s, size_t len, uint64_t seed0, uint64_t seed1)
{
    return hashLen16(cityHash64(s, len) - seed0, seed1);
}

// The 128-bit path for inputs under 128 bytes.
Pair cityMurmur(const char* s, size_t len, Pair seed)
{
    uint64_t a = seed.first;
    uint64_t b = seed.second;
    uint64_t c = 0;
    uint64_t d = 0;
    int32_t l = static_cast<int32_t>(len) - 16;
    if (l <= 0)
    {
        a = shiftMix(a * k1) * k1;
        c = b * k1 + hashLen0to16(s, len);
        d = shiftMix(a + (len >= 8 ? fetch64(s) : c));
    }
    else
    {
        c = hashLen16(fetch64(s + len - 8) + k1, a);
        d = hashLen16(b + len, c + fetch64(s + len - 16));
        a += d;
        do
        {
            a ^= shiftMix(fetch64(s) * k1) * k1;
            a *= k1;
            b ^= a;
            c ^= shiftMix(fetch64(s + 8) * k1) * k1;
            c *= k1;
            d ^= c;
            s += 16;
            l -= 16;
        } while (l > 0);
    }
    a = hashLen16(a, c);
    b = hashLen16(d, b);
    return {a ^ b, hashLen16(b, a)};
}

Pair cityHash128WithSeed(const char* s, size_t len, Pair seed)
{
    if (len < 128)
        return cityMurmur(s, len, seed);

    Pair v, w;
    uint64_t x = seed.first;
    uint64_t y = seed.second;
    uint64_t z = len * k1;
    v.first = rotate64(y ^ k1, 49) * k1 + fetch64(s);
    v.second = rotate64(v.first, 42) * k1 + fetch64(s + 8);
    w.first = rotate64(y + z, 35) * k1 + x;
    w.second = rotate64(x + fetch64(s + 88), 53) * k1;

    // The inner loop of cityHash64, twice per 128 bytes.
    do
    {
        for (int half = 0; half < 2; ++half)
        {
            x = rotate64(x + y + v.first + fetch64(s + 8), 37) * k1;
            y = rotate64(y + v.second + fetch64(s + 48), 42) * k1;
            x ^= w.second;
            y += v.first + fetch64(s + 40);
            z = rotate64(z + w.first, 33) * k1;
            v = weakHashLen32WithSeeds(s, v.second * k1, x + w.first);
            w = weakHashLen32WithSeeds(s + 32, z + w.second, y + fetch64(s + 16));
            std::swap(z, x);
            s += 64;
        }
        len -= 128;
    } while (len >= 128);
    x += rotate64(v.first + z, 49) * k0;
    y = y * k0 + rotate64(w.second, 37);
    z = z * k0 + rotate64(w.first, 27);
    w.first *= 9;
    v.first *= k0;
    // Up to four 32-byte chunks from the end of the remaining input.
    for (size_t tailDone = 0; tailDone < len;)
    {
        tailDone += 32;
        y = rotate64(x + y, 42) * k0 + v.second;
        w.first += fetch64(s + len - tailDone + 16);
        x = x * k0 + w.first;
        z += w.second + fetch64(s + len - tailDone);
        w.second += v.first;
        v = weakHashLen32WithSeeds(s + len - tailDone, v.first + z, v.second);
        v.first *= k0;
    }
    x = hashLen16(x, v.first);
    y = hashLen16(y + z, w.first);
    return {hashLen16(x + v.second, w.second) + y, hashLen16(x + w.second, y + v.second)};
}

const char* bytes(const void* data)
{
    return static_cast<const char*>(data);
}

} // namespace

void Hash64::add(const void* data, size_t len)
{
    const char* p = bytes(data);
    uint64_t h = static_cast<uint64_t>(value);
    size_t i = 0;
    for (; i + 8 < len; i += 8)
        h = h ^ (h << 5) ^ fetch64(p + i);
    for (; i < len; ++i)
        h = h ^ (h << 5) ^ static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(p[i])));
    value = static_cast<int64_t>(h);
}

Hash32::Hash32(const std::string& text) : value(static_cast<int32_t>(ut::cityHash32(text.data(), text.size())))
{
}

Hash32::Hash32(const DataStream& stream)
    : value(static_cast<int32_t>(ut::cityHash32(stream.data(), static_cast<size_t>(stream.size()))))
{
}

namespace ut
{

uint64_t cityHash64(const void* data, size_t len)
{
    return ::cityHash64(bytes(data), len);
}

uint64_t cityHash64WithSeeds(const void* data, size_t len, uint64_t seed0, uint64_t seed1)
{
    return ::cityHash64WithSeeds(bytes(data), len, seed0, seed1);
}

uint32_t cityHash32(const void* data, size_t len)
{
    return ::cityHash32(bytes(data), len);
}

std::pair<uint64_t, uint64_t> cityHash128(const void* data, size_t len)
{
    const char* s = bytes(data);
    if (len >= 16)
        return ::cityHash128WithSeed(s + 16, len - 16, {fetch64(s), fetch64(s + 8) + k0});
    return ::cityHash128WithSeed(s, len, {k0, k1});
}

std::pair<uint64_t, uint64_t> cityHash128WithSeed(const void* data, size_t len, std::pair<uint64_t, uint64_t> seed)
{
    return ::cityHash128WithSeed(bytes(data), len, seed);
}

uint64_t cityHash64WithSeed(const char* data, size_t len, uint64_t seed)
{
    return ::cityHash64WithSeeds(data, len, k2, seed);
}

Hash64 cityHash64WithSeed(const void* data, size_t len, uint64_t seed)
{
    return Hash64(static_cast<int64_t>(cityHash64WithSeed(bytes(data), len, seed)));
}

Hash64 cityHash64WithSeed(const std::string& text, uint64_t seed)
{
    return cityHash64WithSeed(static_cast<const void*>(text.data()), text.size(), seed);
}

Hash64 cityHash64WithSeed(const DataStream& stream, uint64_t seed)
{
    return cityHash64WithSeed(stream.data(), static_cast<size_t>(stream.size()), seed);
}

} // namespace ut
