/*
 * Holds the parts of the record serializer that do not depend on a record type at compile time:
 * message formatting, the XML depth check, whole-file reading and writing, and XML loading with a
 * type chosen at run time. The file helpers report failure through their result and an optional
 * error text, and XmlDeserializeEditor turns such a failure into one log line and a null record.
 */
#include "resources/binary_serialize_option.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace cubefill {

std::string BinarySerializeOption::Format(std::string_view pattern, std::string_view a0,
                                          std::string_view a1) {
    std::string out;
    out.reserve(pattern.size() + a0.size() + a1.size());
    // Makes a single pass, so a "{1}" inside a0 is copied as it stands and not replaced. The
    // loop's own ++i completes the three-character step over a placeholder.
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 3, "{0}") == 0) {
            out += a0;
            i += 2;
        } else if (pattern.compare(i, 3, "{1}") == 0) {
            out += a1;
            i += 2;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

bool BinarySerializeOption::XmlNestingWithinLimit(std::string_view xml, std::string* error) {
    int depth = 0;
    size_t i = 0;
    // A missing terminator moves i to the end, which finishes the scan; judging malformed XML is
    // left to the parser.
    const auto skipPast = [&](std::string_view end) {
        size_t at = xml.find(end, i);
        i = at == std::string_view::npos ? xml.size() : at + end.size();
    };
    while (i < xml.size()) {
        if (xml[i] != '<') {
            ++i;
            continue;
        }
        std::string_view rest = xml.substr(i);
        // Comments and CDATA are tested before the general "<!" case because they may contain '>'
        // and text that looks like tags.
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
            skipPast(">");
        } else if (rest.starts_with("</")) {
            --depth;
            skipPast(">");
        } else {
            size_t close = xml.find('>', i);
            bool selfClosing = close != std::string_view::npos && close > i && xml[close - 1] == '/';
            // Only an opening tag reaches ++depth: in <a><b/></a> the depth goes 1, stays 1 at b,
            // then returns to 0. The 128th open level passes and the 129th is refused.
            if (!selfClosing && ++depth > kMaxXmlDepth) {
                if (error) *error = "XML nested deeper than " + std::to_string(kMaxXmlDepth) + " elements";
                return false;
            }
            i = close == std::string_view::npos ? xml.size() : close + 1;
        }
    }
    return true;
}

bool BinarySerializeOption::WriteFile(const std::string& path, std::string_view bytes, std::string* error) {
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            if (error) *error = "cannot create " + temp + ": " + std::strerror(errno);
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out now, so a write error shows in the check below and not
        // unnoticed at close. The enclosing scope then closes the stream before the rename.
        out.flush();
        if (!out) {
            if (error) *error = "cannot write " + temp;
            std::remove(temp.c_str());
            return false;
        }
    }
    std::error_code ec;
    // The error_code overload reports failure without throwing, so the temporary file can still be
    // removed.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        if (error) *error = "cannot replace " + path + ": " + ec.message();
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool BinarySerializeOption::ReadFile(const std::string& path, std::string* bytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // Checked before the resize, so an oversized file costs no memory. tellg gives -1 on failure,
    // which the first test catches.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxRecordBytes) {
        if (error) *error = path + " is larger than " + std::to_string(kMaxRecordBytes) + " bytes";
        return false;
    }
    bytes->resize(static_cast<size_t>(size));
    in.read(bytes->data(), size);
    // A short read fails here with bytes already resized, so its content counts only when the
    // result is true.
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    return true;
}

std::unique_ptr<ExcelBase> BinarySerializeOption::XmlDeserializeEditor(const std::string& path,
                                                                       const RecordType& type) {
    std::string text, error;
    std::unique_ptr<ExcelBase> record;
    // Calling an empty std::function would throw, so it is tested first. Decoding runs only after
    // a successful read, and error holds the reason from whichever step failed.
    if (!type.fromXml)
        error = "no record type given";
    else if (ReadFile(path, &text, &error))
        record = type.fromXml(text, &error);
    if (!record) engine::Log::Error(Format("xml deserialize Error:{0},{1}", path, error));
    return record;
}

}  // namespace cubefill
