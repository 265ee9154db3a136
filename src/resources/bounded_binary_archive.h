#pragma once

#include <cereal/archives/portable_binary.hpp>
#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <forward_list>
#include <limits>
#include <list>
#include <span>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace cubefill {

// Reads what cereal::PortableBinaryOutputArchive wrote, from bytes in memory, without trusting them.
//
// cereal's own input archive sizes a container from the count it reads before reading the elements, so
// a few forged bytes can demand gigabytes. This archive checks every count against the bytes that are
// left: an arithmetic vector or a string must fit outright; a vector of records needs, per element, at
// least the bytes of a default record (what the smallest record encodes to). Everything a record's
// containers hold counts against a memory budget of kMemoryFactor times the data plus kMemorySlack, so
// a forged record never costs more than a small multiple of its size. Containers may nest at most
// kMaxNesting deep.
// Supported field types: arithmetic values (bool stored as 0/1), std::string, std::vector and nested
// records (and scoped enums through cereal's common support). Other cereal container types whose loaders
// resize up front (list, deque, forward_list) are refused at compile time. A failure throws
// cereal::Exception, which the callers turn into a log line and an absent record.
class BoundedBinaryInputArchive
    : public cereal::InputArchive<BoundedBinaryInputArchive, cereal::AllowEmptyClassElision> {
  public:
    static constexpr int kMaxNesting = 64;
    static constexpr std::size_t kMemoryFactor = 4;
    static constexpr std::size_t kMemorySlack = 1u << 20;

    explicit BoundedBinaryInputArchive(std::span<const uint8_t> data)
        : cereal::InputArchive<BoundedBinaryInputArchive, cereal::AllowEmptyClassElision>(this),
          data_(data.data()),
          size_(data.size()),
          budget_(data.size() * kMemoryFactor + kMemorySlack) {
        uint8_t streamLittleEndian = 0;
        loadBinary<1>(&streamLittleEndian, 1);
        if (streamLittleEndian > 1)
            throw cereal::Exception("not a portable binary stream (bad byte-order mark)");
        swap_ = (streamLittleEndian != cereal::portable_binary_detail::is_little_endian());
    }

    template <std::size_t DataSize>
    void loadBinary(void* const data, std::size_t size) {
        if (size > Remaining())
            throw cereal::Exception("data ends early: " + std::to_string(size) + " bytes wanted, " +
                                    std::to_string(Remaining()) + " left");
        if (size) std::memcpy(data, data_ + pos_, size);
        pos_ += size;
        if (swap_ && DataSize > 1) {
            auto* ptr = static_cast<uint8_t*>(data);
            for (std::size_t i = 0; i + DataSize <= size; i += DataSize)
                cereal::portable_binary_detail::swap_bytes<DataSize>(ptr + i);
        }
    }

    std::size_t Remaining() const { return size_ - pos_; }
    // Bytes read so far (the byte-order mark included).
    std::size_t Position() const { return pos_; }

    // Passes over bytes without copying them, as loadBinary would read them.
    void Skip(std::size_t size) {
        if (size > Remaining())
            throw cereal::Exception("data ends early: " + std::to_string(size) + " bytes wanted, " +
                                    std::to_string(Remaining()) + " left");
        pos_ += size;
    }

    // Reads a container's element count and refuses it when that many elements of at least minBytes
    // each cannot be in what is left.
    std::size_t ReadCount(std::size_t minBytes) {
        uint64_t count = 0;
        loadBinary<sizeof(count)>(&count, sizeof(count));
        // Most counts are of strings (one byte each): no division for those, as catalogues read millions.
        const std::size_t fits = minBytes <= 1 ? Remaining() : Remaining() / minBytes;
        if (count > fits)
            throw cereal::Exception("element count " + std::to_string(count) + " does not fit in the " +
                                    std::to_string(Remaining()) + " bytes left");
        return static_cast<std::size_t>(count);
    }

    // Counts memory a container is about to take; refuses the record once the budget is spent.
    void Charge(std::size_t bytes) {
        if (bytes > budget_ - charged_)
            throw cereal::Exception("the record would take more than " + std::to_string(budget_) +
                                    " bytes of memory for its " + std::to_string(size_) + " bytes of data");
        charged_ += bytes;
    }

    // Guards against data-driven recursion through nested containers.
    class NestingScope {
      public:
        explicit NestingScope(BoundedBinaryInputArchive& ar) : ar_(ar) {
            if (++ar_.depth_ > kMaxNesting) {
                --ar_.depth_;
                throw cereal::Exception("containers nested too deep");
            }
        }
        ~NestingScope() { --ar_.depth_; }
        NestingScope(const NestingScope&) = delete;
        NestingScope& operator=(const NestingScope&) = delete;

      private:
        BoundedBinaryInputArchive& ar_;
    };

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::size_t budget_;
    std::size_t charged_ = 0;
    bool swap_ = false;
    int depth_ = 0;
};

namespace bounded_binary_detail {

// The bytes a default-constructed T encodes to: no T in the data can be shorter (every string and
// vector in it takes at least its count).
template <class T>
std::size_t MinEncodedSize() {
    static const std::size_t size = [] {
        if constexpr (std::is_arithmetic_v<T>) {
            return sizeof(T);
        } else {
            std::ostringstream out;
            {
                cereal::PortableBinaryOutputArchive archive(out);
                T value{};
                archive(value);
            }
            const std::size_t written = out.str().size();
            return written > 1 ? written - 1 : 1;  // without the byte-order mark
        }
    }();
    return size;
}

}  // namespace bounded_binary_detail

}  // namespace cubefill

namespace cereal {

using cubefill::BoundedBinaryInputArchive;

namespace traits::detail {
// Scoped enums load through load_minimal, which checks against the matching output archive.
template <>
struct get_output_from_input<BoundedBinaryInputArchive> {
    using type = PortableBinaryOutputArchive;
};
}  // namespace traits::detail

template <class T>
inline std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> CEREAL_LOAD_FUNCTION_NAME(
    BoundedBinaryInputArchive& ar, T& t) {
    static_assert(!std::is_floating_point_v<T> || std::numeric_limits<T>::is_iec559,
                  "portable binary only supports IEEE 754 floating point");
    ar.template loadBinary<sizeof(T)>(std::addressof(t), sizeof(t));
}

// A bool is one byte of 0 or 1; any other value is corruption (and would be undefined as a bool).
inline void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive& ar, bool& t) {
    uint8_t byte = 0;
    ar.template loadBinary<1>(&byte, 1);
    if (byte > 1) throw Exception("bad bool value " + std::to_string(byte));
    t = byte != 0;
}

template <class T>
inline void CEREAL_SERIALIZE_FUNCTION_NAME(BoundedBinaryInputArchive& ar, NameValuePair<T>& t) {
    ar(t.value);
}

// Counts of other containers (maps, sets): at least one byte per element; their loaders insert one
// parsed element at a time, so memory follows the data actually present.
template <class T>
inline void CEREAL_SERIALIZE_FUNCTION_NAME(BoundedBinaryInputArchive& ar, SizeTag<T>& t) {
    t.size = static_cast<std::remove_reference_t<T>>(ar.ReadCount(1));
}

template <class T>
inline void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive& ar, BinaryData<T>& bd) {
    using TT = std::remove_pointer_t<T>;
    ar.template loadBinary<sizeof(TT)>(bd.data, static_cast<std::size_t>(bd.size));
}

template <class C, class Tr, class Al>
inline void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive& ar, std::basic_string<C, Tr, Al>& str) {
    std::size_t size = ar.ReadCount(sizeof(C));
    ar.Charge(size * sizeof(C));
    str.resize(size);
    ar.template loadBinary<sizeof(C)>(str.data(), size * sizeof(C));
}

template <class T, class A>
inline void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive& ar, std::vector<T, A>& vec) {
    if constexpr (std::is_arithmetic_v<T>) {
        std::size_t size = ar.ReadCount(sizeof(T));
        ar.Charge(size * sizeof(T));
        vec.resize(size);
        ar.template loadBinary<sizeof(T)>(vec.data(), size * sizeof(T));
    } else {
        std::size_t size = ar.ReadCount(cubefill::bounded_binary_detail::MinEncodedSize<T>());
        BoundedBinaryInputArchive::NestingScope scope(ar);
        // The count fits the bytes left at the smallest element size, and the budget covers it, so the
        // exact reservation is safe (and spares the doubling a growing vector would cost).
        ar.Charge(size * sizeof(T));
        vec.clear();
        vec.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            vec.emplace_back();
            ar(vec.back());
        }
    }
}

template <class A>
inline void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive& ar, std::vector<bool, A>& vec) {
    std::size_t size = ar.ReadCount(1);
    ar.Charge(size / 8 + 1);
    vec.clear();
    for (std::size_t i = 0; i < size; ++i) {
        bool b = false;
        ar(b);
        vec.push_back(b);
    }
}

// cereal's loaders for these resize to the forged count before reading; records use std::vector.
template <class T, class A>
void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive&, std::list<T, A>&) = delete;
template <class T, class A>
void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive&, std::deque<T, A>&) = delete;
template <class T, class A>
void CEREAL_LOAD_FUNCTION_NAME(BoundedBinaryInputArchive&, std::forward_list<T, A>&) = delete;

}  // namespace cereal
