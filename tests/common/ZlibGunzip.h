#pragma once

// zlib's own gzip reader, for checking the gzip members the run writes.

#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

inline std::string ZlibGunzip(const std::string& Member) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Member.data()));
    z.avail_in = static_cast<uInt>(Member.size());
    std::string out;
    char chunk[16384];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    EXPECT_EQ(rc, Z_STREAM_END);
    return out;
}
