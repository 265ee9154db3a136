#include "zip_writer.h"

#include <zip.h>

#include "content_error.h"

namespace {

// DOS date of 1980-01-01: day 1, month 1, year 0 (1980).
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

[[noreturn]] void Fail(const std::string& what, zip_error_t* error) {
    std::string text = what + ": " + zip_error_strerror(error);
    zip_error_fini(error);
    throw ContentError(text);
}

// Read whole at every start of the game, so they are stored rather than deflated: inflating the font
// was most of the loading screen's own start-up, and the bundle catalogue grows with the levels.
bool StoredWhole(const std::string& path) {
    auto endsWith = [&](const char* tail) {
        const std::string t = tail;
        return path.size() >= t.size() && path.compare(path.size() - t.size(), t.size(), t) == 0;
    };
    return endsWith(".ttf") || endsWith(".otf") || path == "assetbundleconfig.bytes";
}

}  // namespace

std::string BuildZip(const std::map<std::string, std::string>& entries) {
    if (entries.empty()) {
        // libzip leaves no archive at all for no entries; a bundle file must still open.
        return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) Fail("cannot create a zip buffer", &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(buffer);
        Fail("cannot start a zip archive", &error);
    }
    zip_source_keep(buffer);  // the archive bytes stay in it after zip_close
    for (const auto& [path, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        zip_int64_t index = source ? zip_file_add(zip, path.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            std::string why = zip_strerror(zip);
            zip_discard(zip);
            zip_source_free(buffer);
            zip_error_fini(&error);
            throw ContentError("cannot add '" + path + "' to a zip archive: " + why);
        }
        const auto i = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(zip, i, StoredWhole(path) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
        zip_file_set_dostime(zip, i, 0, kDosDate, 0);
    }
    if (zip_close(zip) != 0) {
        std::string why = zip_strerror(zip);
        zip_discard(zip);
        zip_source_free(buffer);
        zip_error_fini(&error);
        throw ContentError("cannot finish a zip archive: " + why);
    }
    std::string out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0) {
        zip_source_free(buffer);
        zip_error_fini(&error);
        throw ContentError("cannot read back a zip archive");
    }
    out.resize(static_cast<size_t>(st.size));
    const zip_int64_t got = zip_source_read(buffer, out.data(), st.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    if (got != static_cast<zip_int64_t>(st.size)) throw ContentError("cannot read back a zip archive");
    return out;
}
