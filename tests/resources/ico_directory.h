#pragma once
// Reads the directory of an ICO file, independently of the code that wrote it.

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

struct IcoEntry {
    int width = 0;  // 256 where the file says 0
    int height = 0;
    int planes = 0;
    int bit_count = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// The entries of the directory; throws std::runtime_error when the header or an entry is out of the file.
std::vector<IcoEntry> read_ico_directory(const QByteArray& ico);

// The bytes an entry points at.
QByteArray entry_bytes(const QByteArray& ico, const IcoEntry& entry);

struct BitmapEntry {
    std::uint32_t header_size = 0;
    int width = 0;
    int height = 0;  // colour rows and mask rows together
    int bit_count = 0;
    std::uint32_t compression = 0;
    QImage colours;                       // the BGRA rows, turned top-down, Format_ARGB32
    std::vector<std::vector<bool>> mask;  // AND-mask bits, top row first
};

// A 32-bit bitmap entry: BITMAPINFOHEADER, BGRA rows bottom-up, then the 1-bit AND mask.
BitmapEntry read_bitmap_entry(const QByteArray& bytes);
