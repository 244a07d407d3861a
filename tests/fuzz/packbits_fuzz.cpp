// Fuzz harness for the byte decoders of ByteOrder that read outside data: the PackBits decoder (both
// forms) and bit unpacking, and the encoder's promise that its packets decode to their source.
//
// The first input byte chooses the bounded decoder's capacity; the rest is the data. Each destination
// is exactly as large as the routine's contract says, so an overrun shows under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/support/byte_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 1 << 16) {
        return 0;
    }
    const int capacity = data[0];
    const uint8_t* bytes = data + 1;
    const int count = static_cast<int>(size - 1);
    // An exactly sized source, so a read past its end is caught.
    const std::vector<uint8_t> source(bytes, bytes + count);

    // Every two source bytes decode to at most 129.
    std::vector<uint8_t> decoded(static_cast<size_t>((count + 1) / 2) * 129 + 1);
    const int produced = ByteOrder::PackBitsDecode(source.data(), decoded.data(), count);
    if (produced < 0 || static_cast<size_t>(produced) >= decoded.size()) {
        std::abort();
    }

    std::vector<uint8_t> bounded(static_cast<size_t>(capacity));
    const int boundedCount = ByteOrder::PackBitsDecode(source.data(), bounded.data(), count, capacity);
    if (boundedCount > capacity || boundedCount != (produced < capacity ? produced : capacity) ||
        std::memcmp(bounded.data(), decoded.data(), static_cast<size_t>(boundedCount)) != 0) {
        std::abort();
    }

    std::vector<uint8_t> bits(static_cast<size_t>(count) * 8);
    if (ByteOrder::UnpackBits(source.data(), bits.data(), count) != count * 8) {
        std::abort();
    }

    std::vector<uint8_t> packets(static_cast<size_t>(count + count / 127 + 1));
    const int packed = ByteOrder::PackBitsEncode(source.data(), packets.data(), count);
    std::vector<uint8_t> roundTrip(static_cast<size_t>(count));
    if (ByteOrder::PackBitsDecode(packets.data(), roundTrip.data(), packed, count) != count ||
        roundTrip != source) {
        std::abort();
    }
    return 0;
}
