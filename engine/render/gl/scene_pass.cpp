/*
 * Draws shadow casters into a depth map, and a camera's meshes, particles and trails into its
 * target. The instances of a whole batch list go into one buffer and each draw reads its own
 * slice, so buffer order and batch order must agree. A camera pass stores its uniforms and raises
 * a serial number before drawing; a mesh program takes the uniforms over when first used under the
 * new serial. Init must come before drawing, with a GL context current.
 */
#include "engine/render/gl/scene_pass.h"

#include <algorithm>
#include <string>

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/gl/shaders.h"
#include "engine/render/particles.h"
#include "engine/render/trail.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace engine::gl {

// GLM indexes by column, so m[3][2] is the w term of the z row. With w = 1 a depth of 0.25 becomes
// -0.5, and the default depth range turns that back into 0.25 in the buffer.
glm::mat4 ZeroToOneToGl() {
    glm::mat4 m(1.0f);
    m[2][2] = 2.0f;
    m[3][2] = -1.0f;
    return m;
}

void ScenePass::Init() {
    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &effectVao_);
    glGenBuffers(1, &effectVbo_);
    glGenBuffers(1, &effectIbo_);
    // The vertex array records the pointers below and the index buffer binding. Each pointer takes
    // the array buffer bound at the time of its call, so effectVbo_ is bound first.
    glBindVertexArray(effectVao_);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, effectIbo_);
    const auto stride = static_cast<GLsizei>(sizeof(EffectVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(EffectVertex, color)));
    glBindVertexArray(0);
}

void ScenePass::Release() {
    for (auto& [key, variant] : meshVariants_) variant.program.Release();
    meshVariants_.clear();
    shadow_.Release();
    effect_.Release();
    if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
    if (effectVbo_) glDeleteBuffers(1, &effectVbo_);
    if (effectIbo_) glDeleteBuffers(1, &effectIbo_);
    if (effectVao_) glDeleteVertexArrays(1, &effectVao_);
    instanceVbo_ = effectVbo_ = effectIbo_ = effectVao_ = 0;
}

bool ScenePass::ShadowProgramReady() {
    return EnsureProgram(shadow_, shadowFailed_, "shadow", shaders::kShadowVertex, shaders::kShadowFragment);
}

// The caller binds the framebuffer and sets the viewport, scissor and depth mask, as
// ShadowMap::Update does. The shadow program is used here without a check, so ShadowProgramReady
// must have returned true beforehand.
void ScenePass::DrawCasters(const std::vector<ShadowBatch>& casters, const std::vector<glm::mat4>& models,
                            const glm::mat4& lightViewProjection, GpuCache& cache, RenderStats& stats) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light by twice the polygon's depth slope plus four of
    // the smallest depth steps, so a lit surface does not shadow itself.
    glPolygonOffset(2.0f, 4.0f);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(models.size() * sizeof(glm::mat4)), models.data(),
                 GL_STREAM_DRAW);
    shadow_.Use();
    const glm::mat4 vp = ZeroToOneToGl() * lightViewProjection;
    glUniformMatrix4fv(shadow_.Uniform("uViewProjection"), 1, GL_FALSE, &vp[0][0]);
    size_t first = 0;
    for (const ShadowBatch& b : casters) {
        const GpuMesh& g = cache.Mesh(b.mesh);
        glBindVertexArray(g.vao);
        BindInstances(first, false);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.mesh->indices.size()), GL_UNSIGNED_INT,
                                nullptr, static_cast<GLsizei>(b.models.size()));
        ++stats.drawCalls;
        ++stats.shadowDrawCalls;
        // With batches of 3 and 2 instances the second starts at matrix 3, byte 192 of the buffer.
        first += b.models.size();
    }
    // Camera passes do not set the offset themselves, so leaving it on would shift their depth
    // too.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

void ScenePass::DrawCamera(World& world, const CameraDraw& draw, GpuCache& cache, RenderStats& stats) {
    glBindFramebuffer(GL_FRAMEBUFFER, draw.target);
    glViewport(0, 0, draw.size.x, draw.size.y);
    // glClear obeys the scissor, so with a region the pixels outside it keep their colour and
    // depth. It obeys the write masks as well, which is why they are opened before the clear.
    if (draw.region) {
        const PixelRect& r = *draw.region;
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    const Camera& camera = *draw.camera;
    if (camera.clearFlags == CameraClearFlags::Color) {
        const glm::vec4& c = camera.backgroundColor;
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (camera.clearFlags == CameraClearFlags::DepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    // The serial starts at 0 and is raised before drawing, so a new variant, which also holds 0,
    // never looks up to date.
    uniforms_ = draw.uniforms;
    ++cameraSerial_;  // every variant gets this pass's uniforms on its first use in it
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, draw.shadowTexture);

    // Opaque meshes go first because they write the depth that effects and transparent batches are
    // tested against; those two write none themselves.
    DrawBatches(draw.queue->opaque, false, draw.shadows, cache, stats);
    DrawEffects(world, camera, draw.uniforms.viewProjection, cache, stats);
    DrawBatches(draw.queue->transparent, true, draw.shadows, cache, stats);
    glDisable(GL_SCISSOR_TEST);
}

// A failed build sets the flag, so later calls return false at once instead of compiling and
// logging again each frame.
bool ScenePass::EnsureProgram(Program& program, bool& failed, const char* name, const char* vertex,
                              const char* fragment) {
    if (program.Valid()) return true;
    if (failed) return false;
    if (!program.Build(name, vertex, fragment)) {
        failed = true;
        Log::Error(std::string("the ") + name + " program did not build; what it draws is left out",
                   "Renderer");
        return false;
    }
    if (&program == &effect_) {
        program.Use();
        glUniform1i(program.Uniform("uTexture"), 0);
    }
    return true;
}

// OpenGL ES 3.0 has no base-instance draw, so a batch selects its slice by moving the attribute
// pointers. These are stored in the bound vertex array, so the mesh's must be bound first. A mat4
// fills four vec4 attributes: for tightly packed matrices and firstInstance 3 the columns start at
// bytes 192, 208, 224 and 240. InstanceData uses the same column offsets, so its matrix must stay
// the first member.
void ScenePass::BindInstances(size_t firstInstance, bool withColor) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const size_t stride = withColor ? sizeof(InstanceData) : sizeof(glm::mat4);
    const size_t base = firstInstance * stride;
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(kModel0 + i, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base + i * sizeof(glm::vec4)));
    if (withColor) {
        glVertexAttribPointer(kInstanceColor, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base + offsetof(InstanceData, color)));
    } else {
        // The shadow program reads no colour; keep the attribute inside the buffer all the same.
        glVertexAttribPointer(kInstanceColor, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base));
    }
}

// Batches are drawn in list order, which for transparent ones decides what blends over what.
void ScenePass::DrawBatches(const std::vector<Batch>& batches, bool transparent, bool shadowsOn,
                            GpuCache& cache, RenderStats& stats) {
    if (batches.empty()) return;
    instanceScratch_.clear();
    for (const Batch& b : batches)
        instanceScratch_.insert(instanceScratch_.end(), b.instances.begin(), b.instances.end());
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceScratch_.size() * sizeof(InstanceData)),
                 instanceScratch_.data(), GL_STREAM_DRAW);
    if (transparent) {
        glEnable(GL_BLEND);
        // Source alpha is weighted by GL_ONE so that coverage adds up: alpha 0.5 over an empty
        // target stores 0.5, where GL_SRC_ALPHA would store 0.25. Over an opaque target it stays
        // 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    size_t first = 0;
    for (const Batch& b : batches) {
        const size_t instances = b.instances.size();
        if (!UseMeshVariant(b.shader != ShaderKind::Unlit, b.texture != nullptr,
                            shadowsOn && b.receiveShadows)) {
            // The skipped batch's instances are in the buffer all the same; without this step the
            // later batches would draw with its matrices.
            first += instances;
            continue;
        }
        const GpuMesh& g = cache.Mesh(b.mesh);
        const Submesh& part = b.mesh->submeshes[b.submesh];
        glBindVertexArray(g.vao);
        BindInstances(first, true);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, b.texture ? cache.SpriteTexture(b.texture) : cache.White());
        glDrawElementsInstanced(
            GL_TRIANGLES, static_cast<GLsizei>(part.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<size_t>(part.indexStart) * sizeof(uint32_t)),
            static_cast<GLsizei>(b.instances.size()));
        ++stats.drawCalls;
        ++stats.meshDrawCalls;
        stats.instances += b.instances.size();
        stats.triangles += static_cast<size_t>(part.indexCount / 3) * b.instances.size();
        first += b.instances.size();
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// The key holds the three flags in bits 0 to 2 and the tap count above them: lit, textured and
// shadowed with 4 taps gives 1 + 2 + 4 + 32 = 39. The tap count is in the key even without
// shadows, so changing that setting makes new variants for unlit batches as well.
bool ScenePass::UseMeshVariant(bool lit, bool textured, bool shadows) {
    shadows = lit && shadows;
    const int taps = settings_.shadowTaps == 1 || settings_.shadowTaps == 4 ? settings_.shadowTaps : 9;
    const int key = (lit ? 1 : 0) | (textured ? 2 : 0) | (shadows ? 4 : 0) | (taps << 3);
    MeshVariant& v = meshVariants_[key];
    if (v.failed) return false;
    if (!v.program.Valid()) {
        const std::string name = std::string("mesh (") + (lit ? "lit" : "unlit") +
                                 (textured ? ", textured" : "") +
                                 (shadows ? ", shadows x" + std::to_string(taps) : "") + ")";
        const std::string vertex =
            shaders::MeshVariantSource(shaders::kMeshVertex, lit, textured, shadows, taps);
        const std::string fragment =
            shaders::MeshVariantSource(shaders::kMeshFragment, lit, textured, shadows, taps);
        if (!v.program.Build(name, vertex.c_str(), fragment.c_str())) {
            v.failed = true;
            Log::Error("the " + name + " program did not build; what it draws is left out", "Renderer");
            return false;
        }
        v.program.Use();
        glUniform1i(v.program.Uniform("uTexture"), 0);
        glUniform1i(v.program.Uniform("uShadowMap"), 1);
    }
    v.program.Use();
    // Uniform values stay with their program, so a further batch of the same variant in this pass
    // needs nothing more.
    if (v.cameraSerial == cameraSerial_) return true;
    v.cameraSerial = cameraSerial_;
    Program& p = v.program;
    const CameraUniforms& u = uniforms_;
    glUniformMatrix4fv(p.Uniform("uViewProjection"), 1, GL_FALSE, &u.viewProjection[0][0]);
    if (!lit) return true;
    glUniformMatrix4fv(p.Uniform("uLightViewProjection"), 1, GL_FALSE, &u.lightViewProjection[0][0]);
    glUniform1f(p.Uniform("uNormalOffset"), u.normalOffset);
    glUniform1f(p.Uniform("uShadowTexel"), u.shadowTexel);
    glUniform1f(p.Uniform("uShadowSoftness"), settings_.shadowSoftness);
    glUniform1f(p.Uniform("uShadowStrength"), u.shadowStrength);
    glUniform3fv(p.Uniform("uLightDirection"), 1, &u.lightDirection[0]);
    glUniform3fv(p.Uniform("uLightColor"), 1, &u.lightColor[0]);
    glUniform3fv(p.Uniform("uAmbientSky"), 1, &settings_.ambientSky[0]);
    glUniform3fv(p.Uniform("uAmbientGround"), 1, &settings_.ambientGround[0]);
    glUniform3fv(p.Uniform("uCameraPosition"), 1, &u.eye[0]);
    glUniform1f(p.Uniform("uSpecular"), settings_.specular);
    glUniform1f(p.Uniform("uShininess"), std::max(settings_.shininess, 1.0f));
    return true;
}

// Particle systems and trails append to one shared vertex and index list. It is uploaded once but
// drawn range by range, since blend mode, shape and texture can differ.
void ScenePass::DrawEffects(World& world, const Camera& camera, const glm::mat4& viewProjection,
                            GpuCache& cache, RenderStats& stats) {
    effectScratch_.Clear();
    effectDraws_.clear();
    const Node* eye = camera.GetNode();
    EffectView view{eye->Position(), eye->Right(), eye->Up()};
    glm::mat4 toView = camera.ViewMatrix();
    // Runs one builder and records the indices it added: growth from 60 to 96 gives firstIndex 60
    // and indexCount 36. Builders must append, and number vertices from the start of the shared
    // list, as the draws pass no base vertex.
    auto add = [&](const Node* node, bool additive, GLuint texture, int shape, auto&& build) {
        size_t before = effectScratch_.indices.size();
        build();
        if (effectScratch_.indices.size() == before) return;
        EffectDraw d;
        d.depth = (toView * glm::vec4(node->Position(), 1.0f)).z;
        d.additive = additive;
        d.texture = texture;
        d.shape = shape;
        d.firstIndex = before;
        d.indexCount = effectScratch_.indices.size() - before;
        effectDraws_.push_back(d);
    };
    for (ParticleSystem* ps : world.Registry().List<ParticleSystem>()) {
        if (!ps->IsActiveAndEnabled() || ps->ParticleCount() == 0) continue;
        const Sprite* sprite = ps->texture.Get();
        add(ps->GetNode(), ps->additive, sprite ? cache.SpriteTexture(sprite) : 0, sprite ? 2 : 1,
            [&] { ps->BuildGeometry(view, effectScratch_); });
    }
    for (TrailRenderer* tr : world.Registry().List<TrailRenderer>()) {
        if (!tr->IsActiveAndEnabled()) continue;
        add(tr->GetNode(), tr->additive, 0, 0, [&] { tr->BuildGeometry(view, effectScratch_); });
    }
    // Testing for an empty list first keeps a scene without effects from building the program.
    if (effectDraws_.empty() ||
        !EnsureProgram(effect_, effectFailed_, "effect", shaders::kEffectVertex, shaders::kEffectFragment))
        return;
    // Greater view z is drawn first. The stable sort keeps ties in collection order, particles
    // before trails.
    std::stable_sort(effectDraws_.begin(), effectDraws_.end(),
                     [](const EffectDraw& a, const EffectDraw& b) { return a.depth > b.depth; });

    glBindVertexArray(effectVao_);
    glBindBuffer(GL_ARRAY_BUFFER, effectVbo_);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(effectScratch_.vertices.size() * sizeof(EffectVertex)),
                 effectScratch_.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, effectIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(effectScratch_.indices.size() * sizeof(uint32_t)),
                 effectScratch_.indices.data(), GL_STREAM_DRAW);
    effect_.Use();
    glUniformMatrix4fv(effect_.Uniform("uViewProjection"), 1, GL_FALSE, &viewProjection[0][0]);
    GLint shape = effect_.Uniform("uShape");
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    for (const EffectDraw& d : effectDraws_) {
        // Additive draws keep what is behind them and leave the target's alpha alone: 0.8 at alpha
        // 0.5 over 0.3 gives 0.4 + 0.3 = 0.7, where normal blending gives 0.4 + 0.15 = 0.55.
        if (d.additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUniform1i(shape, d.shape);
        glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : cache.White());
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(d.firstIndex * sizeof(uint32_t)));
        ++stats.drawCalls;
        ++stats.effectDrawCalls;
    }
    glDepthMask(GL_TRUE);
    // DrawBatches does not set culling, so the transparent batches that follow depend on this.
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

}  // namespace engine::gl
