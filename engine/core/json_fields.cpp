/*
 * Converts JSON values to numbers, vectors, colours and quaternions, and writes vectors and
 * quaternions back as arrays. Vector readers go through ToVec, which checks the array length and
 * hands each element to ToFloat, so the finite-number check lives in one place. The readers with a
 * fallback look the key up through Present, then apply the matching strict reader or their own
 * type check. A failed check throws through Bad, so no partly read value is returned.
 */
#include "engine/core/json_fields.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine::json_fields {
namespace {

[[noreturn]] void Bad(std::string_view what, std::string_view expected) {
    throw std::runtime_error("'" + std::string(what) + "' must be " + std::string(expected));
}

template <int N>
glm::vec<N, float> ToVec(const nlohmann::json& value, std::string_view what, std::string_view expected) {
    if (!value.is_array() || value.size() != N) Bad(what, expected);
    glm::vec<N, float> out;
    // An element error carries the name of the whole value, not the index of the element.
    for (int i = 0; i < N; ++i) out[i] = ToFloat(value[i], what);
    return out;
}

}  // namespace

float ToFloat(const nlohmann::json& value, std::string_view what) {
    if (!value.is_number()) Bad(what, "a number");
    double d = value.get<double>();
    // The limit lies just below the float maximum of about 3.4e38, so the cast below cannot turn a
    // large double into infinity.
    if (!std::isfinite(d) || std::fabs(d) > 3.0e38) Bad(what, "a finite number");
    return static_cast<float>(d);
}

glm::vec2 ToVec2(const nlohmann::json& value, std::string_view what) {
    return ToVec<2>(value, what, "[x, y]");
}
glm::vec3 ToVec3(const nlohmann::json& value, std::string_view what) {
    return ToVec<3>(value, what, "[x, y, z]");
}
glm::vec4 ToVec4(const nlohmann::json& value, std::string_view what) {
    return ToVec<4>(value, what, "[x, y, z, w]");
}

glm::vec4 ToColor(const nlohmann::json& value, std::string_view what) {
    // Only an array of exactly three elements gets alpha 1: [0.2, 0.4, 0.6] becomes (0.2, 0.4,
    // 0.6, 1). Other shapes fall through to the four-element check.
    if (value.is_array() && value.size() == 3)
        return glm::vec4(ToVec<3>(value, what, "[r, g, b(, a)]"), 1.0f);
    return ToVec<4>(value, what, "[r, g, b(, a)]");
}

glm::quat ToQuat(const nlohmann::json& value, std::string_view what) {
    glm::vec4 v = ToVec<4>(value, what, "a quaternion [x, y, z, w]");
    float length = glm::length(v);
    // Finite components can still overflow when squared: a component of 1e30 gives an infinite
    // length, and dividing by it would lose the rotation.
    if (!(length > 1e-6f) || !std::isfinite(length)) Bad(what, "a non-zero quaternion [x, y, z, w]");
    v /= length;
    // The glm constructor takes w first, while the JSON array keeps it last.
    return glm::quat(v.w, v.x, v.y, v.z);
}

nlohmann::json Vec2(const glm::vec2& v) {
    return nlohmann::json::array({v.x, v.y});
}
nlohmann::json Vec3(const glm::vec3& v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}
nlohmann::json Vec4(const glm::vec4& v) {
    return nlohmann::json::array({v.x, v.y, v.z, v.w});
}
nlohmann::json Quat(const glm::quat& q) {
    return nlohmann::json::array({q.x, q.y, q.z, q.w});
}

// The result points into `object`, so it must not outlive it or be used after that member is
// erased.
const nlohmann::json* Member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void OnlyKeys(const nlohmann::json& object, std::initializer_list<std::string_view> allowed,
              const std::string& where) {
    // A value that is not an object passes here, and the readers with a fallback then find no
    // members in it.
    if (!object.is_object()) return;
    for (const auto& [key, value] : object.items())
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            throw std::runtime_error(where + ": unknown key '" + key + "'");
}

namespace {
// Folds a missing key, a null value and a non-object into one null result, so callers need a
// single test. A present value of the wrong type still throws.
const nlohmann::json* Present(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* m = Member(object, key);
    return m && !m->is_null() ? m : nullptr;
}
}  // namespace

float FloatOr(const nlohmann::json& object, std::string_view key, float fallback) {
    const nlohmann::json* m = Present(object, key);
    return m ? ToFloat(*m, key) : fallback;
}

int IntOr(const nlohmann::json& object, std::string_view key, int fallback) {
    const nlohmann::json* m = Present(object, key);
    if (!m) return fallback;
    // The JSON library stores 3.0 as floating point, so it is refused here, while FloatOr accepts
    // both 3 and 3.0.
    if (!m->is_number_integer()) Bad(key, "an integer");
    auto v = m->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) Bad(key, "a 32-bit integer");
    return static_cast<int>(v);
}

bool BoolOr(const nlohmann::json& object, std::string_view key, bool fallback) {
    const nlohmann::json* m = Present(object, key);
    if (!m) return fallback;
    if (!m->is_boolean()) Bad(key, "true or false");
    return m->get<bool>();
}

std::string StringOr(const nlohmann::json& object, std::string_view key, std::string fallback) {
    const nlohmann::json* m = Present(object, key);
    if (!m) return fallback;
    if (!m->is_string()) Bad(key, "a string");
    return m->get<std::string>();
}

glm::vec2 Vec2Or(const nlohmann::json& object, std::string_view key, glm::vec2 fallback) {
    const nlohmann::json* m = Present(object, key);
    return m ? ToVec2(*m, key) : fallback;
}

glm::vec3 Vec3Or(const nlohmann::json& object, std::string_view key, glm::vec3 fallback) {
    const nlohmann::json* m = Present(object, key);
    return m ? ToVec3(*m, key) : fallback;
}

glm::vec4 ColorOr(const nlohmann::json& object, std::string_view key, glm::vec4 fallback) {
    const nlohmann::json* m = Present(object, key);
    return m ? ToColor(*m, key) : fallback;
}

}  // namespace engine::json_fields
