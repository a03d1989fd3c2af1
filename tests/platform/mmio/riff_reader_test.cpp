/*
 * Builds small RIFF files in memory and walks them with riff_reader. The helpers nest: chunk()
 * wraps data in an id and a size, and riff() joins chunks behind a form type and wraps the result
 * once more. Tests descend into the form first and pass it as the parent when they look for a
 * chunk inside it. Wrong sizes are made through the stated argument or by adding loose bytes, so
 * that the reader's limits can be checked.
 */
#include "platform/mmio/riff_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// Appends the value low byte first, as RIFF stores its sizes: 100 becomes 0x64, 0, 0, 0.
void put_u32(bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Copies exactly four characters without the terminator, so short ids need their blanks, as in
// "fmt ".
void put_id(bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A chunk with its pad byte; `stated` replaces the true size in the header.
bytes chunk(const char* id, const bytes& data, std::int64_t stated = -1)
{
    bytes b;
    put_id(b, id);
    put_u32(b, stated < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(stated));
    b.insert(b.end(), data.begin(), data.end());
    // The pad byte is not counted in the size: three data bytes give a stated size of 3 but take
    // up 8 + 3 + 1 = 12 bytes.
    if (data.size() & 1)
        b.push_back(0);
    return b;
}

bytes riff(const char* type, const std::vector<bytes>& chunks)
{
    // The form type belongs to the RIFF chunk's data, so the outer size counts its four bytes too.
    bytes data;
    put_id(data, type);
    for (const bytes& c : chunks)
        data.insert(data.end(), c.begin(), c.end());
    return chunk("RIFF", data);
}

TEST(riff_reader, finds_chunks_past_others_with_their_pad_byte)
{
    // The form's chunks start at 12, 36, 48 and 62. The second and third have odd sizes, so a
    // search that ignored the pad byte would miss the data chunk.
    const bytes file = riff("WAVE", {chunk("fmt ", bytes(16, 1)), chunk("odd ", bytes(3, 2)),
                                     chunk("LIST", {'I', 'N', 'F', 'O', 9}), chunk("data", {5, 6, 7, 8})});
    mmio::riff_reader r(file);
    mmio::chunk_info form;
    form.type = mmio::make_fourcc('W', 'A', 'V', 'E');
    ASSERT_EQ(r.descend(form, nullptr, mmio::k_mmio_findriff), mmio::k_mmsyserr_noerror);
    // The data offset points at the form type, right after the 8-byte header, while the position
    // already stands behind the type at 12.
    EXPECT_EQ(form.data_offset, 8u);
    EXPECT_EQ(r.position(), 12u);

    mmio::chunk_info data;
    data.id = mmio::make_fourcc('d', 'a', 't', 'a');
    ASSERT_EQ(r.descend(data, &form, mmio::k_mmio_findchunk), mmio::k_mmsyserr_noerror);
    EXPECT_EQ(data.size, 4u);
    std::uint8_t got[4] = {};
    ASSERT_EQ(r.read(got, 4), 4);
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(got[3], 8);

    // Back to the form's start, the list is found by its type.
    ASSERT_EQ(r.seek(form.data_offset + 4, mmio::k_seek_set), 12);
    mmio::chunk_info list;
    list.type = mmio::make_fourcc('I', 'N', 'F', 'O');
    ASSERT_EQ(r.descend(list, &form, mmio::k_mmio_findlist), mmio::k_mmsyserr_noerror);
    EXPECT_EQ(list.size, 5u);
    ASSERT_EQ(r.ascend(list), mmio::k_mmsyserr_noerror);
    // The list's data starts at 56 and holds 5 bytes; with the pad byte the reader lands on 62,
    // the header of the data chunk.
    EXPECT_EQ(r.position(), list.data_offset + 6);  // with the pad byte
}

TEST(riff_reader, stays_inside_its_bytes_and_the_parent)
{
    struct refusal {
        std::string what;
        bytes file;
    };
    // In each of these files the search must end in an error, whether the header is cut off, the
    // size leads far past the end or there is nothing to read.
    const refusal cases[] = {
        {"no data chunk", riff("WAVE", {chunk("fmt ", bytes(16, 0))})},
        {"a chunk header cut short", [] {
             bytes f = riff("WAVE", {chunk("fmt ", bytes(16, 0))});
             f.insert(f.end(), {'d', 'a', 't'});
             return f;
         }()},
        {"a chunk that claims more than the file before the data", riff("WAVE", {chunk("fmt ", bytes(16, 0), 0x7FFFFFF0), chunk("data", {1, 2})})},
        {"an empty file", bytes{}},
        {"a form without its type", bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0}},
    };
    for (const refusal& c : cases) {
        mmio::riff_reader r(c.file);
        mmio::chunk_info form;
        form.type = mmio::make_fourcc('W', 'A', 'V', 'E');
        // A refusal may come at either step; the test does not fix which files fail at the form
        // and which at the data chunk.
        if (r.descend(form, nullptr, mmio::k_mmio_findriff) != mmio::k_mmsyserr_noerror)
            continue;  // refused at the form already
        mmio::chunk_info data;
        data.id = mmio::make_fourcc('d', 'a', 't', 'a');
        EXPECT_EQ(r.descend(data, &form, mmio::k_mmio_findchunk), mmio::k_mmioerr_chunknotfound) << c.what;
    }
}

TEST(riff_reader, a_read_past_the_bytes_fails_and_moves_nothing)
{
    // The data chunk states 100 bytes and holds 4.
    const bytes file = riff("WAVE", {chunk("data", {1, 2, 3, 4}, 100)});
    mmio::riff_reader r(file);
    mmio::chunk_info form;
    form.type = mmio::make_fourcc('W', 'A', 'V', 'E');
    ASSERT_EQ(r.descend(form, nullptr, mmio::k_mmio_findriff), mmio::k_mmsyserr_noerror);
    mmio::chunk_info data;
    data.id = mmio::make_fourcc('d', 'a', 't', 'a');
    ASSERT_EQ(r.descend(data, &form, mmio::k_mmio_findchunk), mmio::k_mmsyserr_noerror);
    EXPECT_EQ(data.size, 100u);
    const std::uint32_t at = r.position();
    std::uint8_t out[100];
    // A short read is all or nothing: with 4 of 100 bytes present it returns -1, and the unchanged
    // position lets the 4-byte read below succeed.
    EXPECT_EQ(r.read(out, 100), -1);
    EXPECT_EQ(r.position(), at);
    EXPECT_EQ(r.read(out, 4), 4);
    // The chunk's end would be 20 + 100 = 120, but the file has only 24 bytes.
    EXPECT_EQ(r.ascend(data), mmio::k_mmioerr_cannotseek);
    EXPECT_EQ(r.seek(-1, mmio::k_seek_set), -1);
    EXPECT_EQ(r.seek(static_cast<std::int64_t>(file.size()) + 1, mmio::k_seek_set), -1);
}

}  // namespace
