// ByteOrder: converts values between a file's byte order and the machine's little-endian order.
//
// SetMode fills sixteen conversion slots at once (Intel order: identities; Motorola order: bytes
// swapped), so the per-value calls never test the mode. The float and double slots convert numbers, not
// bit patterns. The class also carries stateless byte-buffer routines: bit unpacking, byte scaling and
// inversion, and a PackBits encoder and decoder.
#pragma once

#include <cstdint>

int8_t ReadC_IBF(int8_t value);
uint8_t ReadUC_IBF(uint8_t value);
int16_t ReadS_IBF(int16_t value);
uint16_t ReadUS_IBF(uint16_t value);
int32_t ReadL_IBF(int32_t value);
uint32_t ReadUL_IBF(uint32_t value);
float ReadF_IBF(uint32_t value);
double ReadD_IBF(int64_t value);
int8_t WriteC_IBF(int8_t value);
uint8_t WriteUC_IBF(uint8_t value);
int16_t WriteS_IBF(int16_t value);
uint16_t WriteUS_IBF(uint16_t value);
int32_t WriteL_IBF(int32_t value);
uint32_t WriteUL_IBF(uint32_t value);
uint32_t WriteF_IBF(float value);
int64_t WriteD_IBF(double value);

int8_t ReadC_MBF(int8_t value);
uint8_t ReadUC_MBF(uint8_t value);
int16_t ReadS_MBF(int16_t value);
uint16_t ReadUS_MBF(uint16_t value);
int32_t ReadL_MBF(int32_t value);
uint32_t ReadUL_MBF(uint32_t value);
float ReadF_MBF(uint32_t value);
double ReadD_MBF(int64_t value);
int8_t WriteC_MBF(int8_t value);
uint8_t WriteUC_MBF(uint8_t value);
int16_t WriteS_MBF(int16_t value);
uint16_t WriteUS_MBF(uint16_t value);
int32_t WriteL_MBF(int32_t value);
uint32_t WriteUL_MBF(uint32_t value);
uint32_t WriteF_MBF(float value);
int64_t WriteD_MBF(double value);

class ByteOrder {
  public:
    ByteOrder();

    // 0: Intel order; any other value: Motorola order.
    ByteOrder& SetMode(int32_t newMode);
    int32_t GetMode() const { return mode; }

    int16_t ReadS(int16_t value) const { return readS(value); }
    int32_t ReadL(int32_t value) const { return readL(value); }
    int16_t WriteS(int16_t value) const { return writeS(value); }
    int32_t WriteL(int32_t value) const { return writeL(value); }

    // Eight destination bytes, each 0 or 1, per source byte, most significant bit first; count x 8.
    static int UnpackBits(const uint8_t* source, uint8_t* destination, int count);
    // Each byte becomes (byte x factor) modulo 256.
    static void ScaleBytes(uint8_t* buffer, unsigned length, int factor);
    // Each byte becomes 255 - byte.
    static void InvertBytes(uint8_t* buffer, unsigned length);
    // Runs of 3 to 127 equal bytes and literals of 1 to 127 bytes; the bytes written, at most
    // count + count / 127 + 1.
    static int PackBitsEncode(const uint8_t* source, uint8_t* destination, int count);
    // Decodes the packets of `count` source bytes; the bytes written. A packet cut off by the end of the
    // source gives only the bytes the source holds. The destination must hold the decoded size, at most
    // 129 bytes for every two source bytes; the second form stops once `capacity` bytes are written.
    static int PackBitsDecode(const uint8_t* source, uint8_t* destination, int count);
    static int PackBitsDecode(const uint8_t* source, uint8_t* destination, int count, int capacity);

    int32_t mode;
    int8_t (*readC)(int8_t);
    uint8_t (*readUC)(uint8_t);
    int16_t (*readS)(int16_t);
    uint16_t (*readUS)(uint16_t);
    int32_t (*readL)(int32_t);
    uint32_t (*readUL)(uint32_t);
    float (*readF)(uint32_t);
    double (*readD)(int64_t);
    int8_t (*writeC)(int8_t);
    uint8_t (*writeUC)(uint8_t);
    int16_t (*writeS)(int16_t);
    uint16_t (*writeUS)(uint16_t);
    int32_t (*writeL)(int32_t);
    uint32_t (*writeUL)(uint32_t);
    uint32_t (*writeF)(float);
    int64_t (*writeD)(double);
};
