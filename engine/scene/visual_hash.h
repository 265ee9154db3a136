#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace engine {

// Folds values into a running 64-bit hash (FNV-1a over their bytes). Cheap enough to run over every
// drawn component of a frame.
class VisualHasher {
  public:
    template <typename T>
    VisualHasher& Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "hash plain values; strings through AddText");
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) Mix(b);
        return *this;
    }
    VisualHasher& AddText(std::string_view text) {
        Add(text.size());
        for (char c : text) Mix(static_cast<unsigned char>(c));
        return *this;
    }
    uint64_t Value() const { return hash_; }

  private:
    void Mix(unsigned char b) {
        hash_ ^= b;
        hash_ *= 0x100000001b3ull;
    }
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace engine
