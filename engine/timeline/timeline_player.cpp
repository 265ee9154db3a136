/*
 * Compiles the transform clips of a timeline asset into sorted keyframe channels and moves bound
 * nodes along them. SetAsset compiles each track once; after that Evaluate samples every bound
 * output at time_ and writes only the channels its current clip has. Play, SetTime and Update go
 * through Evaluate, while Pause and Stop change only the playback state. Bindings live in the
 * outputs, so setting an asset discards them and nodes must be bound afterwards.
 */
#include "engine/timeline/timeline_player.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/scene/euler.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// CompileTrack passes over clips of other kinds without a warning.
constexpr const char* kTransformKind = "transform";

// Matches exactly, case included. Only curves in this table can be named by a clip; another name
// throws, which makes CompileTrack skip that clip.
Ease EaseByName(const std::string& name) {
    static const std::pair<const char*, Ease> kNames[] = {
        {"Linear", Ease::Linear},         {"InQuad", Ease::InQuad},   {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic},
        {"InOutCubic", Ease::InOutCubic}, {"InSine", Ease::InSine},   {"OutSine", Ease::OutSine},
        {"InOutSine", Ease::InOutSine},   {"OutBack", Ease::OutBack},
    };
    for (const auto& [n, ease] : kNames)
        if (name == n) return ease;
    throw std::runtime_error("unknown ease '" + name + "'");
}

// [[t, x, y, z], ...] into keys sorted by time.
TimelinePlayer::Channel ReadChannel(const nlohmann::json& params, const char* key, bool rotation) {
    TimelinePlayer::Channel channel;
    const nlohmann::json* list = json_fields::Member(params, key);
    // A missing or null list gives an empty channel, which means the clip leaves that part of the
    // node alone.
    if (!list || list->is_null()) return channel;
    if (!list->is_array()) throw std::runtime_error(std::string("'") + key + "' must be a list of keys");
    for (const nlohmann::json& k : *list) {
        if (!k.is_array() || k.size() != 4)
            throw std::runtime_error(std::string("a '") + key + "' key must be [time, x, y, z]");
        for (const nlohmann::json& n : k)
            if (!n.is_number())
                throw std::runtime_error(std::string("a '") + key + "' key holds a non-number");
        TimelinePlayer::Key out;
        out.time = k[0].get<float>();
        if (out.time < 0) throw std::runtime_error(std::string("a '") + key + "' key has a negative time");
        out.value = {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()};
        // Converted once here, so sampling never goes through Euler angles; the raw angles stay in
        // value.
        if (rotation) out.rotation = EulerToQuat(out.value);
        channel.keys.push_back(out);
    }
    // Stable, so keys with equal times keep their list order and the later one in the list wins
    // from that time on.
    std::stable_sort(channel.keys.begin(), channel.keys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    // Each rotation key takes the sign nearest to the one before, so slerp turns the short way round.
    for (size_t i = 1; rotation && i < channel.keys.size(); ++i)
        if (glm::dot(channel.keys[i - 1].rotation, channel.keys[i].rotation) < 0.0f)
            channel.keys[i].rotation = -channel.keys[i].rotation;
    return channel;
}

// The segment around t and the eased fraction within it; the ends hold.
template <typename F>
void SampleChannel(const TimelinePlayer::Channel& channel, float t, Ease ease, F&& blend) {
    // The channel must hold at least one key, as front() and back() are read straight away;
    // SampleTrack checks Empty() first.
    const auto& keys = channel.keys;
    if (t <= keys.front().time) return blend(keys.front(), keys.front(), 0.0f);
    if (t >= keys.back().time) return blend(keys.back(), keys.back(), 0.0f);
    // The two returns above leave t strictly between the first and last key times, so both next
    // and next - 1 exist. With keys at 0, 1, 1 and 2 and t = 1, next is the key at 2 and the
    // segment starts at the second key at 1, which gives a clean jump.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float time, const TimelinePlayer::Key& k) { return time < k.time; });
    const TimelinePlayer::Key& b = *next;
    const TimelinePlayer::Key& a = *(next - 1);
    const float span = b.time - a.time;
    // The ease applies to each segment separately, not to the clip as a whole. Between keys at 0
    // and 2 with InQuad, t = 0.5 is a quarter of the way and gives f = 0.0625. OutBack takes f
    // above 1, so the blend runs past the later key for a while.
    const float f = span > 0.0f ? Evaluate(ease, (t - a.time) / span) : 1.0f;
    blend(a, b, f);
}

}  // namespace

TimelinePlayer::TimelinePlayer() = default;
TimelinePlayer::~TimelinePlayer() = default;

std::vector<TimelinePlayer::CompiledClip> TimelinePlayer::CompileTrack(const TimelineTrack& track,
                                                                       std::string* error) {
    std::vector<CompiledClip> out;
    // Each clip has its own try block, so a malformed one drops out alone. The order of the
    // track's clips is kept, and SampleTrack relies on it.
    for (const TimelineClip& clip : track.clips) {
        if (clip.kind != kTransformKind) continue;
        try {
            json_fields::OnlyKeys(clip.params, {"ease", "position", "rotation", "scale"}, "transform clip");
            CompiledClip compiled;
            compiled.start = clip.start;
            compiled.duration = clip.duration;
            compiled.ease = EaseByName(json_fields::StringOr(clip.params, "ease", "Linear"));
            compiled.position = ReadChannel(clip.params, "position", false);
            compiled.rotation = ReadChannel(clip.params, "rotation", true);
            compiled.scale = ReadChannel(clip.params, "scale", false);
            // Added only after every channel has been read, so a clip that fails halfway leaves
            // nothing behind.
            out.push_back(std::move(compiled));
        } catch (const std::exception& e) {
            const std::string message = "timeline track '" + track.name + "': a transform clip at " +
                                        std::to_string(clip.start) + " s is skipped: " + e.what();
            Log::Warning(message);
            // Every skipped clip is logged, but the caller's string keeps just the first message.
            if (error && error->empty()) *error = message;
        }
    }
    return out;
}

TimelinePlayer::Pose TimelinePlayer::SampleTrack(const std::vector<CompiledClip>& clips, double t) {
    Pose pose;
    // All has flags stay false, so Apply would change nothing.
    if (clips.empty()) return pose;
    // The clip that owns t: the last one started by then, or the first one before it starts.
    const CompiledClip* clip = &clips.front();
    // Takes the last match in list order, which is the latest clip to have started as long as the
    // list is ordered by start.
    for (const CompiledClip& c : clips)
        if (c.start <= t) clip = &c;
    // Clamping makes the holds work. With clips at 0 to 2 and 5 to 6, t = 3 samples the first at
    // local time 2, its end pose, and t = 5.5 the second at 0.5. Keys later than the clip's
    // duration are never reached, but one still shapes the segment leading to it.
    const float local =
        static_cast<float>(std::clamp(t - clip->start, 0.0, static_cast<double>(clip->duration)));
    // Only the owning clip is consulted: a channel found just in an earlier clip is not sampled,
    // and the node keeps whatever it last received.
    if (!clip->position.Empty()) {
        pose.hasPosition = true;
        SampleChannel(clip->position, local, clip->ease, [&](const Key& a, const Key& b, float f) {
            pose.position = glm::mix(a.value, b.value, f);
        });
    }
    if (!clip->rotation.Empty()) {
        pose.hasRotation = true;
        SampleChannel(clip->rotation, local, clip->ease, [&](const Key& a, const Key& b, float f) {
            pose.rotation = glm::normalize(glm::slerp(a.rotation, b.rotation, f));
        });
    }
    if (!clip->scale.Empty()) {
        pose.hasScale = true;
        SampleChannel(clip->scale, local, clip->ease, [&](const Key& a, const Key& b, float f) {
            pose.scale = glm::mix(a.value, b.value, f);
        });
    }
    return pose;
}

// Setting the same asset again also resets everything. Clips are compiled here only, so later
// changes to the asset's tracks need another call.
void TimelinePlayer::SetAsset(TimelineAsset* asset) {
    asset_ = asset;
    outputs_.clear();
    playing_ = false;
    time_ = 0;
    if (!asset) return;
    for (const TimelineTrack& track : asset->Tracks()) {
        // Made even for a track without usable clips, so OutputNames lists every track and such a
        // track can still be bound.
        Output output;
        output.name = track.name;
        output.clips = CompileTrack(track);
        outputs_.push_back(std::move(output));
    }
}

std::vector<std::string> TimelinePlayer::OutputNames() const {
    std::vector<std::string> names;
    names.reserve(outputs_.size());
    for (const Output& o : outputs_) names.push_back(o.name);
    return names;
}

// Stores the binding without moving the node; the pose arrives with the next Evaluate. Unbinding
// an existing track with null also returns true.
bool TimelinePlayer::SetBinding(const std::string& trackName, Node* node) {
    for (Output& o : outputs_)
        if (o.name == trackName) {
            o.node = node;
            o.bound = node != nullptr;
            return true;
        }
    return false;
}

// Null means either no such track or a track with nothing bound.
Node* TimelinePlayer::GetBinding(const std::string& trackName) const {
    for (const Output& o : outputs_)
        if (o.name == trackName) return o.node.Get();
    return nullptr;
}

// Without an asset this is 0, which makes SetTime clamp every value to 0.
double TimelinePlayer::Duration() const {
    return asset_ ? asset_->Duration() : 0.0;
}

void TimelinePlayer::Play() {
    if (!asset_) {
        Log::Warning("timeline player on '" + (GetNode() ? GetNode()->Name() : std::string()) +
                     "' has no timeline to play");
        return;
    }
    // Continues from time_ without rewinding, so a finished timeline needs Stop or SetTime(0)
    // before it can run again. Evaluating at once shows the pose before the first Update.
    playing_ = true;
    Evaluate();
    // A player without a node has no world to keep running, hence the test.
    if (GetNode()) GetWorld().KeepRunning();
}

void TimelinePlayer::Pause() {
    playing_ = false;
}

void TimelinePlayer::Stop() {
    playing_ = false;
    time_ = 0;
}

void TimelinePlayer::SetTime(double seconds) {
    // On a 10 s timeline, 12 lands at 10. Whether the player is playing does not change here.
    time_ = std::clamp(seconds, 0.0, Duration());
    Evaluate();
}

// Works while paused too. Outputs apply in track order, so when two tracks share a node, the later
// one wins on the channels both have.
void TimelinePlayer::Evaluate() {
    for (const Output& o : outputs_)
        if (o.bound) Apply(o);
}

void TimelinePlayer::Apply(const Output& output) {
    Node* node = output.node.Get();
    // bound only records that a node was given, so the reference itself is tested again before
    // use.
    if (!node || output.clips.empty()) return;
    const Pose pose = SampleTrack(output.clips, time_);
    if (pose.hasPosition) node->SetLocalPosition(pose.position);
    if (pose.hasRotation) node->SetLocalRotation(pose.rotation);
    if (pose.hasScale) node->SetLocalScale(pose.scale);
}

void TimelinePlayer::Awake() {
    // Instantiation reads the fields before waking components, so asset_ is already set here;
    // testing it avoids the warning in Play. Template fields carry no bindings, so code has to
    // supply them.
    if (playOnAwake && asset_) Play();
}

void TimelinePlayer::Update() {
    if (!playing_) return;
    // Capped so the last frame lands exactly on the end: with a duration of 2, time 1.99 and a
    // delta of 0.02 give 2, not 2.01. The end pose is then applied before playback stops.
    time_ = std::min(time_ + static_cast<double>(GetWorld().GetClock().DeltaTime()), Duration());
    Evaluate();
    if (time_ >= Duration())
        playing_ = false;  // held at the end pose
    else
        GetWorld().KeepRunning();
}

void TimelinePlayer::ReadFields(const nlohmann::json& fields, TemplateBinder& binder) {
    json_fields::OnlyKeys(fields, {"timeline", "playOnAwake"}, "TimelinePlayer");
    playOnAwake = json_fields::BoolOr(fields, "playOnAwake", false);
    // A null result leaves the current asset and its bindings as they were.
    if (TimelineAsset* timeline = binder.AssetField<TimelineAsset>(fields, "timeline")) SetAsset(timeline);
}

// Writes the two keys ReadFields accepts; bindings and the playhead are not stored.
void TimelinePlayer::WriteFields(nlohmann::json& fields) const {
    fields["timeline"] = AssetRef(asset_.Get());
    fields["playOnAwake"] = playOnAwake;
}

}  // namespace engine
