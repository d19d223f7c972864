// The SOAP client's streamed send request against the whole-body builder,
// for file sizes around the block and group edges and for any amount the
// transport asks at a time.
#include <gtest/gtest.h>

#include <string>

#include "soapmessages.h"
#include "testsupport.h"

namespace {

using namespace orvane_ws_receptor;

// Reads the whole body, `capacity` bytes at a time at most.
bool Drain(BodySource& body, size_t capacity, std::string* out) {
    // The loop ends on the first Read that copies 0 bytes. A failed Read fails the whole drain,
    // and the partial output is left as it is.
    std::string buffer(capacity, '\0');
    size_t copied = 0;
    do {
        if (!body.Read(&buffer[0], capacity, &copied)) {
            return false;
        }
        out->append(buffer, 0, copied);
    } while (copied > 0);
    return true;
}

std::unique_ptr<ZipFile> Open(const std::string& path) {
    auto file = std::make_unique<ZipFile>();
    // The limit is 1 GiB, far above the largest test file of 1000001 bytes.
    EXPECT_TRUE(file->Open(path, uint64_t{1} << 30)) << file->error();
    return file;
}

SendFields Fields() {
    SendFields fields;
    // The values carry <, &, quotes, UTF-8 bytes and a text shaped like an element tag, so both
    // builders must handle the same markup-like input.
    fields.nombreArchivo = "F<1>&\"n\xC3\xB1\".zip";
    fields.numeroTransaccion = "<tns:contenidoArchivo>";
    fields.guid = "g";
    return fields;
}

TEST(RequestBody, StreamedEqualsWhole) {
    orvane_test::TempDir work;
    const Credentials credentials = {"20999999991DEMOUSR1", "clave<&>"};
    const MimeNames names = DrawMimeNames();
    // block is 49152 bytes. The sizes straddle it at 49151, 49152 and 49153, reach 3*block+2 =
    // 147458, and also include the tiny sizes 0 to 4.
    const size_t block = 3 * 16384;
    for (size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{4}, block - 1, block,
                        block + 1, 3 * block + 2, size_t{1000001}}) {
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            // Each byte depends on its index, so a misplaced or repeated chunk would show up in
            // the comparison.
            content[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        const std::string path = work / "f.zip";
        orvane_test::WriteBytes(path, content);
        for (bool mtom : {false, true}) {
            const HttpBody whole = BuildSendBody(credentials, Fields(), content, mtom, names);
            for (size_t capacity : {size_t{1}, size_t{7}, size_t{65536}}) {
                // Capacity 1 is skipped above 49153 bytes, so the two largest sizes run only at
                // capacities 7 and 65536.
                if (capacity == 1 && size > block + 1) {
                    continue;  // byte by byte only where the edges are
                }
                // A new file handle and streamed body are built for each capacity, because Drain
                // uses up the source.
                StreamedBody streamed =
                    BuildStreamedSendBody(credentials, Fields(), Open(path), mtom, names);
                std::string bytes;
                ASSERT_TRUE(Drain(*streamed.source, capacity, &bytes));
                EXPECT_EQ(streamed.contentType, whole.contentType);
                EXPECT_EQ(streamed.source->Size(), whole.bytes.size());
                EXPECT_TRUE(bytes == whole.bytes)
                    << "size " << size << " mtom " << mtom << " capacity " << capacity;
            }
        }
    }
}

TEST(RequestBody, AFileThatChangesWhileSentIsNotSent) {
    orvane_test::TempDir work;
    const std::string path = work / "f.zip";
    for (bool grows : {false, true}) {
        // After 200000 bytes are written and the body is built, the file is rewritten to 100000 or
        // 200001 bytes. Either change must make the drain fail and leave an error text.
        orvane_test::WriteBytes(path, std::string(200000, 'z'));
        StreamedBody streamed =
            BuildStreamedSendBody({"u", "p"}, Fields(), Open(path), false, DrawMimeNames());
        orvane_test::WriteBytes(path, std::string(grows ? 200001 : 100000, 'z'));
        std::string bytes;
        EXPECT_FALSE(Drain(*streamed.source, 65536, &bytes)) << grows;
        EXPECT_FALSE(streamed.source->Error().empty());
    }
    ZipFile tooLarge;
    // The file now holds 200001 bytes, the last size written, which is over the 99999-byte limit.
    EXPECT_FALSE(tooLarge.Open(path, 99999));
    ZipFile missing;
    EXPECT_FALSE(missing.Open(work / "none.zip", 99999));
}

}  // namespace
