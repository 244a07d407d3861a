// ByteOrder: the sixteen conversion slots in both orders, bit unpacking, scaling, inversion and PackBits.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "engine/support/byte_order.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The value a little-endian machine reads from these file bytes, before any conversion.
template <typename T>
T Raw(const Bytes& fileBytes) {
    // Copying the bytes avoids an unaligned or wrongly typed read. The vector must hold at least
    // sizeof(T) bytes, because the copy does not check its length.
    T value;
    std::memcpy(&value, fileBytes.data(), sizeof value);
    return value;
}

// Each mode must read the same file bytes to its own value, and a write after a read must give the
// starting value back. The row for -7 shows that a mode other than 0 or 1 swaps as well.
TEST(ByteOrder, ReadsFileBytesInBothOrders) {
    struct Case {
        int32_t mode;
        int16_t s;
        int32_t l;
    };
    // Bytes {1, 2} load as 0x0201 = 513 and swap to 0x0102 = 258. Bytes {1, 0, 0, 0} load as 1 and
    // swap to 0x01000000.
    const Case cases[] = {{0, 513, 1}, {1, 258, 1 << 24}, {2, 258, 1 << 24}, {-7, 258, 1 << 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ByteOrder order;
        order.SetMode(c.mode);
        EXPECT_EQ(order.ReadS(Raw<int16_t>({1, 2})), c.s);
        EXPECT_EQ(order.readUS(Raw<uint16_t>({1, 2})), static_cast<uint16_t>(c.s));
        EXPECT_EQ(order.ReadL(Raw<int32_t>({1, 0, 0, 0})), c.l);
        EXPECT_EQ(order.readUL(Raw<uint32_t>({1, 0, 0, 0})), static_cast<uint32_t>(c.l));
        // One byte has no order, so these four slots return their argument in each mode.
        EXPECT_EQ(order.readC(-5), -5);
        EXPECT_EQ(order.readUC(200), 200);
        EXPECT_EQ(order.writeC(-5), -5);
        EXPECT_EQ(order.writeUC(200), 200);
        // Writing converts back to the file's order.
        EXPECT_EQ(order.WriteS(order.ReadS(0x1234)), 0x1234);
        EXPECT_EQ(order.WriteL(order.ReadL(0x12345678)), 0x12345678);
        EXPECT_EQ(order.writeUS(order.readUS(0xBEEF)), 0xBEEF);
        EXPECT_EQ(order.writeUL(order.readUL(0xDEADBEEFu)), 0xDEADBEEFu);
    }
    ByteOrder order;
    EXPECT_EQ(order.GetMode(), 0);
    order.SetMode(1);
    // The top bit moves with its byte: 0x00FF becomes the negative 0xFF00, while 0x80000000
    // becomes plain 0x80 with no sign extension.
    EXPECT_EQ(order.ReadS(static_cast<int16_t>(0x00FF)), static_cast<int16_t>(0xFF00));
    EXPECT_EQ(order.ReadL(static_cast<int32_t>(0x80000000u)), 0x80);
}

TEST(ByteOrder, FloatAndDoubleSlotsConvertNumbersNotBitPatterns) {
    ByteOrder intel;
    float one = 1.0f;
    uint32_t oneBits;
    std::memcpy(&oneBits, &one, sizeof oneBits);
    // The bits of 1.0f are 0x3F800000, and readF converts that integer to the number 1065353216
    // instead of reinterpreting it as 1.0f.
    EXPECT_EQ(intel.readF(oneBits), 1065353216.0f);
    // The fraction is cut toward zero: 2.75 gives 2, and -1.5 gives -1, which is 0xFFFFFFFF as an
    // unsigned value.
    EXPECT_EQ(intel.writeF(2.75f), 2u);
    EXPECT_EQ(intel.writeF(-1.5f), 0xFFFFFFFFu);
    EXPECT_EQ(intel.readD(-3), -3.0);
    EXPECT_EQ(intel.writeD(-7.9), -7);
    // Out-of-range numbers saturate instead of leaving the conversion undefined.
    EXPECT_EQ(intel.writeD(1e300), INT64_MAX);
    EXPECT_EQ(intel.writeD(-1e300), INT64_MIN);
    // NaN has no nearest integer, so it is given the fixed result 0.
    EXPECT_EQ(intel.writeF(std::numeric_limits<float>::quiet_NaN()), 0u);

    ByteOrder motorola;
    motorola.SetMode(1);
    // Reading swaps before the conversion to float, and writing swaps after the conversion to an
    // integer.
    EXPECT_EQ(motorola.readF(0x01000000u), 1.0f);
    EXPECT_EQ(motorola.writeF(2.75f), 0x02000000u);
    // In this mode writeD swaps the low 32 bits: 258 is 0x00000102 and becomes 0x02010000. In the
    // next line the high word of 0x100000001 is dropped and the remaining 1 becomes 0x01000000.
    EXPECT_EQ(motorola.writeD(258.0), 0x02010000);
    EXPECT_EQ(motorola.writeD(static_cast<double>(0x100000001LL)), 0x01000000);
    // The swapped readD returns its argument converted but not reversed, and prints its message on
    // each call, so two calls leave two lines.
    testing::internal::CaptureStdout();
    EXPECT_EQ(motorola.readD(5), 5.0);
    EXPECT_EQ(motorola.readD(6), 6.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ReadD_MBF: Reversal of 8-bytes and conversion to double is not implemented.\n"
              "ReadD_MBF: Reversal of 8-bytes and conversion to double is not implemented.\n");
}

TEST(ByteOrder, UnpackScaleAndInvert) {
    const Bytes source = {0xA5, 0x01};
    // The output needs eight bytes for each source byte. The filler 9 would show any position left
    // unwritten.
    Bytes bits(16, 9);
    EXPECT_EQ(ByteOrder::UnpackBits(source.data(), bits.data(), 2), 16);
    // The highest bit comes first: 0xA5 is 10100101 and 0x01 is 00000001.
    EXPECT_EQ(bits, (Bytes{1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(ByteOrder::UnpackBits(source.data(), bits.data(), 0), 0);

    Bytes scaled = {0, 1, 2};
    // Products keep their low eight bits: 2 * 255 = 510, which wraps to 254.
    ByteOrder::ScaleBytes(scaled.data(), 3, 255);
    EXPECT_EQ(scaled, (Bytes{0, 255, 254}));
    // A count of 2 leaves the third byte at 254.
    ByteOrder::InvertBytes(scaled.data(), 2);
    EXPECT_EQ(scaled, (Bytes{255, 0, 254}));
}

Bytes Encode(const Bytes& source) {
    // Room for the longest encoding: the data plus one header per 127 literal bytes, rounded up.
    // The encoder is not told the size of the buffer, so this bound must hold for any source.
    Bytes out(source.size() + source.size() / 127 + 1);
    out.resize(static_cast<size_t>(
        ByteOrder::PackBitsEncode(source.data(), out.data(), static_cast<int>(source.size()))));
    return out;
}

Bytes Decode(const Bytes& packets, size_t capacity) {
    // This form of the decoder is not told the capacity either, so the caller must pass at least
    // the full expanded length. The buffer is then cut to the count returned.
    Bytes out(capacity);
    out.resize(static_cast<size_t>(
        ByteOrder::PackBitsDecode(packets.data(), out.data(), static_cast<int>(packets.size()))));
    return out;
}

TEST(ByteOrder, PackBitsEncodePackets) {
    const uint8_t a = 'a', b = 'b', c = 'c', d = 'd', x = 'x';
    struct Case {
        Bytes source;
        Bytes packets;
    };
    // A literal of n bytes has the header n - 1, and a run of n has 257 - n, so three equal bytes
    // give 254 = 0xFE. Two equal bytes stay literal. A run stops at 127 (0x82), so 130 bytes
    // become runs of 127 and 3.
    const Case cases[] = {
        {{x}, {0, x}},
        {{a, b}, {1, a, b}},
        {{x, x}, {1, x, x}},
        {{x, x, x}, {0xFE, x}},
        {{a, b, c}, {2, a, b, c}},
        {Bytes(5, x), {0xFC, x}},
        {Bytes(130, x), {0x82, x, 0xFE, x}},
        {{a, b, c, d, d, d}, {2, a, b, c, 0xFE, d}},
        {{a, d, d, d, b}, {0, a, 0xFE, d, 0, b}},
        {{a, b, c, d}, {3, a, b, c, d}},
        {{}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.source.size());
        EXPECT_EQ(Encode(test.source), test.packets);
        EXPECT_EQ(Decode(test.packets, test.source.size()), test.source);
    }
}

TEST(ByteOrder, PackBitsRoundTripsLongMixedData) {
    Bytes source;
    for (int i = 0; i < 1000; ++i) {
        // Every third group of seven is a run of 42, with changing bytes between, so packets of
        // both kinds alternate.
        source.push_back(static_cast<uint8_t>((i / 7) % 3 == 0 ? 42 : i * 31));
    }
    source.insert(source.end(), 300, 7);
    const Bytes packets = Encode(source);
    EXPECT_LE(packets.size(), source.size() + source.size() / 127 + 1);
    EXPECT_EQ(Decode(packets, source.size()), source);
    // A literal longer than one packet splits at 127 bytes.
    Bytes literal;
    for (int i = 0; i < 128; ++i) {
        literal.push_back(static_cast<uint8_t>(i));
    }
    const Bytes split = Encode(literal);
    ASSERT_EQ(split.size(), 130u);
    // Header 126 covers 127 bytes at indexes 1 to 127. The next header, at index 128, is 0 for the
    // one byte left.
    EXPECT_EQ(split[0], 126);
    EXPECT_EQ(split[128], 0);
}

TEST(ByteOrder, PackBitsDecodeRunsAndCutOffPackets) {
    // The decoder takes 0x80 as a run of 257 - 128 = 129, longer than the runs of 127 the encoder
    // makes.
    EXPECT_EQ(Decode({0x80, 'x'}, 200), Bytes(129, 'x'));
    EXPECT_EQ(Decode({0xFF, 'y'}, 200), Bytes(2, 'y'));
    struct Case {
        Bytes packets;
        Bytes decoded;
    };
    const Case cases[] = {
        {{4, 'a', 'b'}, {'a', 'b'}},        // a literal claiming more than the source holds
        {{1, 'a', 'b', 0xFE}, {'a', 'b'}},  // a run header with no byte after it
        {{0xFE}, {}},
        {{0}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.packets, 16), c.decoded);
    }
    // The bounded form stops once the destination is full.
    const Bytes packets = {0x80, 'x', 2, 'a', 'b', 'c'};
    // The run of 129 is cut at 10. With room for 131, the run is followed by two of the three
    // literal bytes.
    Bytes out(10, 0);
    EXPECT_EQ(ByteOrder::PackBitsDecode(packets.data(), out.data(), 6, 10), 10);
    EXPECT_EQ(out, Bytes(10, 'x'));
    Bytes tail(131, 0);
    EXPECT_EQ(ByteOrder::PackBitsDecode(packets.data(), tail.data(), 6, 131), 131);
    EXPECT_EQ(tail[129], 'a');
    EXPECT_EQ(tail[130], 'b');
}

}  // namespace
