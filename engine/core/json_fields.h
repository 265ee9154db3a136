#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Small readers and writers for the JSON the asset formats and component fields use. The readers throw
// std::runtime_error naming the key on a value of the wrong shape, and refuse NaN and infinities; the
// template and asset loaders turn that into a clear log line.
namespace engine::json_fields {

// [x, y, z] / [x, y, z, w] / [r, g, b, a]; a colour may also be [r, g, b] (alpha 1).
glm::vec2 ToVec2(const nlohmann::json& value, std::string_view what);
glm::vec3 ToVec3(const nlohmann::json& value, std::string_view what);
glm::vec4 ToVec4(const nlohmann::json& value, std::string_view what);
glm::vec4 ToColor(const nlohmann::json& value, std::string_view what);
// [x, y, z, w], as written by Quat(); normalised.
glm::quat ToQuat(const nlohmann::json& value, std::string_view what);
float ToFloat(const nlohmann::json& value, std::string_view what);

nlohmann::json Vec2(const glm::vec2& v);
nlohmann::json Vec3(const glm::vec3& v);
nlohmann::json Vec4(const glm::vec4& v);
nlohmann::json Quat(const glm::quat& q);

// Optional members of an object: the fallback when the key is absent or null.
float FloatOr(const nlohmann::json& object, std::string_view key, float fallback);
int IntOr(const nlohmann::json& object, std::string_view key, int fallback);
bool BoolOr(const nlohmann::json& object, std::string_view key, bool fallback);
std::string StringOr(const nlohmann::json& object, std::string_view key, std::string fallback);
glm::vec2 Vec2Or(const nlohmann::json& object, std::string_view key, glm::vec2 fallback);
glm::vec3 Vec3Or(const nlohmann::json& object, std::string_view key, glm::vec3 fallback);
glm::vec4 ColorOr(const nlohmann::json& object, std::string_view key, glm::vec4 fallback);

// Throws when the object has a key outside `allowed` (catches misspelt keys in authored content).
void OnlyKeys(const nlohmann::json& object, std::initializer_list<std::string_view> allowed,
              const std::string& where);

// The member, or null when the object has no such key (or is not an object).
const nlohmann::json* Member(const nlohmann::json& object, std::string_view key);

}  // namespace engine::json_fields
