#pragma once

#include <cereal/archives/portable_binary.hpp>
#include <cereal/archives/xml.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/assets/asset.h"
#include "engine/core/log.h"
#include "resources/bounded_binary_archive.h"
#include "resources/excel_base.h"
#include "resources/record_type.h"
#include "resources/resource_manager.h"

namespace cubefill {

// A record type chosen at run time, for XmlDeserializeEditor(path, type).
struct RecordType {
    std::string name;
    std::function<std::unique_ptr<ExcelBase>(std::string_view xml, std::string* error)> fromXml;

    template <class T>
    static RecordType Of();
};

// Turns records into bytes or XML and back. At run time only BinaryDeserialize is used; the rest serves
// the data tools.
//
// Binary form: cereal's portable binary archive holding the record's type name and then the record, so a
// file written for one record type is refused when read as another. Decoding never trusts the data:
// counts are checked against the bytes left (BoundedBinaryInputArchive), files over kMaxRecordBytes are
// refused, and trailing bytes after the record are corruption. XML form: cereal's XML archive with the
// record as the element "record".
class BinarySerializeOption {
  public:
    // The shipped records are a few KB; the largest catalogue the game could ship stays far below.
    static constexpr std::size_t kMaxRecordBytes = 8u * 1024u * 1024u;
    static constexpr int kMaxXmlDepth = 128;

    // Reads the record from a data asset through the resource cache (and drops the asset from it).
    template <class T>
    static std::unique_ptr<T> BinaryDeserialize(const std::string& path);
    template <class T>
    static std::unique_ptr<T> XmlDeserialize(const std::string& path);
    // Reads an XML file of the file system.
    template <class T>
    static std::unique_ptr<T> XmlDeserializeEditor(const std::string& path);
    static std::unique_ptr<ExcelBase> XmlDeserializeEditor(const std::string& path, const RecordType& type);
    template <class T>
    static bool XmlSerialize(const std::string& path, const T& obj);
    template <class T>
    static bool BinarySerilize(const std::string& path, const T& obj);

    // The in-memory forms the above are built on (the content compiler and tests use them directly).
    template <class T>
    static std::string ToBinary(const T& obj);
    // Null with *error set when the bytes are not a T.
    template <class T>
    static std::unique_ptr<T> FromBinary(std::span<const uint8_t> bytes, std::string* error);
    template <class T>
    static std::string ToXml(const T& obj);
    template <class T>
    static std::unique_ptr<T> FromXml(std::string_view xml, std::string* error);

    // "{0},{1}"-style messages: the template with {0} and {1} replaced.
    static std::string Format(std::string_view pattern, std::string_view a0, std::string_view a1);
    // Refuses XML nested deeper than kMaxXmlDepth before the recursive parser sees it.
    static bool XmlNestingWithinLimit(std::string_view xml, std::string* error);
    static bool WriteFile(const std::string& path, std::string_view bytes, std::string* error);
    static bool ReadFile(const std::string& path, std::string* bytes, std::string* error);

  private:
    // Records are written as their own type: one passed through a base reference would lose its fields.
    template <class T>
    static void CheckOwnType(const T& obj);
    template <class T>
    static std::unique_ptr<T> LoadFromAsset(const std::string& path,
                                            std::unique_ptr<T> (*decode)(std::span<const uint8_t>,
                                                                         std::string*));
};

// --- implementation ---

template <class T>
void BinarySerializeOption::CheckOwnType(const T& obj) {
    if constexpr (std::is_polymorphic_v<T>) {
        if (typeid(obj) != typeid(T))
            throw std::invalid_argument("a " + RecordTypeName(typeid(obj)) + " given as a " +
                                        RecordTypeName<T>() +
                                        " would lose its fields; pass it as its own type");
    }
}

template <class T>
std::string BinarySerializeOption::ToBinary(const T& obj) {
    CheckOwnType(obj);
    std::ostringstream os(std::ios::binary);
    {
        cereal::PortableBinaryOutputArchive ar(os);
        ar(RecordTypeName<T>());
        ar(obj);
    }
    return std::move(os).str();
}

template <class T>
std::unique_ptr<T> BinarySerializeOption::FromBinary(std::span<const uint8_t> bytes, std::string* error) {
    std::string why;
    try {
        if (bytes.size() > kMaxRecordBytes) {
            why = "record data of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                  std::to_string(kMaxRecordBytes);
        } else {
            BoundedBinaryInputArchive ar(bytes);
            std::string stored;
            ar(stored);
            const std::string wanted = RecordTypeName<T>();
            if (stored != wanted) {
                why = "the data holds a " + (stored.size() > 200 ? stored.substr(0, 200) + "..." : stored) +
                      ", not a " + wanted;
            } else {
                auto record = std::make_unique<T>();
                ar(*record);
                if (ar.Remaining() != 0)
                    why = std::to_string(ar.Remaining()) + " bytes left over after the record";
                else
                    return record;
            }
        }
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "unknown decoding error";
    }
    if (error) *error = why;
    return nullptr;
}

template <class T>
std::string BinarySerializeOption::ToXml(const T& obj) {
    CheckOwnType(obj);
    std::ostringstream os;
    {
        cereal::XMLOutputArchive ar(os);
        ar(cereal::make_nvp("record", obj));
    }
    return std::move(os).str();
}

template <class T>
std::unique_ptr<T> BinarySerializeOption::FromXml(std::string_view xml, std::string* error) {
    std::string why;
    try {
        if (xml.size() > kMaxRecordBytes) {
            why = "record data of " + std::to_string(xml.size()) + " bytes is over the limit of " +
                  std::to_string(kMaxRecordBytes);
        } else if (XmlNestingWithinLimit(xml, &why)) {
            std::istringstream is{std::string(xml)};
            cereal::XMLInputArchive ar(is);
            auto record = std::make_unique<T>();
            ar(cereal::make_nvp("record", *record));
            return record;
        }
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "unknown decoding error";
    }
    if (error) *error = why;
    return nullptr;
}

template <class T>
RecordType RecordType::Of() {
    return RecordType{RecordTypeName<T>(),
                      [](std::string_view xml, std::string* error) -> std::unique_ptr<ExcelBase> {
                          return BinarySerializeOption::FromXml<T>(xml, error);
                      }};
}

template <class T>
std::unique_ptr<T> BinarySerializeOption::LoadFromAsset(const std::string& path,
                                                        std::unique_ptr<T> (*decode)(std::span<const uint8_t>,
                                                                                     std::string*)) {
    ResourceManager* resources = ResourceManager::Instance();
    auto* asset = resources->LoadResource<engine::TextAsset>(path);
    if (!asset) {
        engine::Log::Error("cant load TextAsset:" + path);
        return nullptr;
    }
    std::string error;
    std::unique_ptr<T> record = decode(asset->Bytes(), &error);
    // Dropped from the cache whether or not it decoded: a broken asset is of no further use.
    resources->ReleaseResource(path, true);
    if (!record) engine::Log::Error(Format("load TextAsset exception:{0},{1}", path, error));
    return record;
}

template <class T>
std::unique_ptr<T> BinarySerializeOption::BinaryDeserialize(const std::string& path) {
    return LoadFromAsset<T>(path, &FromBinary<T>);
}

template <class T>
std::unique_ptr<T> BinarySerializeOption::XmlDeserialize(const std::string& path) {
    return LoadFromAsset<T>(path, [](std::span<const uint8_t> bytes, std::string* error) {
        return FromXml<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
    });
}

template <class T>
std::unique_ptr<T> BinarySerializeOption::XmlDeserializeEditor(const std::string& path) {
    std::string text, error;
    std::unique_ptr<T> record;
    if (ReadFile(path, &text, &error)) record = FromXml<T>(text, &error);
    if (!record) engine::Log::Error(Format("xml deserialize Error:{0},{1}", path, error));
    return record;
}

template <class T>
bool BinarySerializeOption::XmlSerialize(const std::string& path, const T& obj) {
    std::string error;
    try {
        if (WriteFile(path, ToXml(obj), &error)) return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    engine::Log::Error(Format("此类转换为XML失败:{0},{1}", RecordTypeName(typeid(obj)), error));
    return false;
}

template <class T>
bool BinarySerializeOption::BinarySerilize(const std::string& path, const T& obj) {
    std::string error;
    try {
        if (WriteFile(path, ToBinary(obj), &error)) return true;
    } catch (const std::exception& e) {
        error = e.what();
    }
    engine::Log::Error(Format("此类转换为Byte失败:{0},{1}", RecordTypeName(typeid(obj)), error));
    return false;
}

}  // namespace cubefill
