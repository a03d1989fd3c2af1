// The program's engine services over a real resource manager, material manager and
// particle-effect manager on the null device, with files served from the fixtures.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/props_parser.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/material.h"
#include "engine/render/particle_effect_manager.h"
#include "engine/render/resource_manager.h"
#include "engine/render/skin_model.h"
#include "engine/render/skin_pose.h"
#include "game/world/engine_services.h"
#include "tests/engine/render/null_device_fixture.h"
#include "world_test_support.h"

namespace {

// Builds the services on top of real managers, each layer resting on the one before: the device,
// the resource manager with its caches, the material and particle managers that use those caches,
// and last the services that refer to all three managers.
class engine_services_test : public vask::testing::null_device_fixture {
protected:
    void SetUp() override
    {
        // The base class comes first, since make_device below relies on what it sets up.
        null_device_fixture::SetUp();
        // The texture loader asks the virtual file system, which holds nothing here.
        ASSERT_TRUE(vask::vfs::init("game_world_tests"));
        vask::dx9_device& device = make_device();
        vask::resource_paths paths;
        paths.m_mesh_folder = L"mesh/";
        paths.m_texture_folder = L"texture/";
        paths.m_shader_folder = L"shader/";
        paths.m_skin_mesh_folder = L"skin/";
        paths.m_skin_palette_size = 0;
        m_resources = std::make_unique<vask::resource_manager>(device, nullptr, L"", paths);
        // The material manager works on caches that belong to the resource manager, so it must not
        // outlive it.
        m_materials = std::make_unique<vask::material_manager>(vask::material_caches{
            m_resources->m_texture_cache.get(), m_resources->m_cube_texture_cache.get(),
            m_resources->m_effect_cache.get()});
        m_particles = std::make_unique<vask::particle_effect_manager>(device, *m_resources->m_effect_cache,
                                                                      *m_resources->m_texture_cache, nullptr);
        // The order matters: the text is registered before it is loaded, and the particle system
        // is loaded before the effect that names it is registered.
        m_files.set(L"particle/sparks.sp", "a { offset 0 length 1 cycles 0 particle_count 2 emit_period 0.5 }");
        m_particles->load_particle_systems(L"sparks", L"particle/sparks.sp");
        m_files.set(L"effects.sp", "spark { particle { system \"sparks\" } }");
        m_particles->register_effects(*vask::props::load_stream(L"effects.sp"));
        m_services = std::make_unique<engine_services>(*m_resources, *m_materials, m_particles.get());
    }
    void TearDown() override
    {
        // Users go before what they use, the reverse of SetUp. The resets are explicit because
        // members are destroyed only after TearDown has returned, when the base fixture has
        // already been torn down.
        m_services.reset();
        m_particles.reset();
        m_materials.reset();
        m_resources.reset();
        vask::vfs::deinit();
        null_device_fixture::TearDown();
    }

    world_test::file_server m_files;
    std::unique_ptr<vask::resource_manager> m_resources;
    std::unique_ptr<vask::material_manager> m_materials;
    std::unique_ptr<vask::particle_effect_manager> m_particles;
    std::unique_ptr<engine_services> m_services;
};

TEST_F(engine_services_test, entries_are_the_managers_own)
{
    EXPECT_EQ(m_services->device(), m_resources->m_device);
    // Missing files give the caches' fallbacks, under the asked name.
    EXPECT_EQ(m_services->mesh(L"brick/none"), m_resources->m_mesh_cache->get(L"brick/none", 0));
    EXPECT_EQ(m_services->texture(L"brick/none"), m_resources->m_texture_cache->get(L"brick/none", 0));
    // An unknown material name gives the default material instead of null.
    EXPECT_EQ(m_services->material(L"no.such"), m_materials->get(L"__default"));
    EXPECT_EQ(m_services->sound(L"sound/none"), nullptr) << "no sound device, so no static-sound cache";

    // Skinned models come from the manager's cache, keyed with the caller's parameter.
    skin_entry* const model = m_services->skin_model(L"two_bone_bar", 2);
    // Pointer equality shows that the service and the cache hand out one and the same entry. The
    // name and the parameter together form the key, so asking twice must not load a second copy,
    // as the entry count below confirms.
    EXPECT_EQ(model, m_resources->m_skin_mesh_cache->get(L"two_bone_bar", 2));
    EXPECT_EQ(model->m_key.m_parameter, 2);
    EXPECT_EQ(m_resources->m_skin_mesh_cache->entries().size(), 1u);
    // Unlike meshes, textures and materials, a skinned model has no fallback: a missing one is an
    // exception the caller has to expect.
    EXPECT_THROW(m_services->skin_model(L"no_such_model", 0), std::runtime_error);
}

TEST_F(engine_services_test, a_manager_without_a_skinned_mesh_cache_fails_every_model)
{
    // An empty loader set leaves this manager without a skinned-mesh cache. Even a model that the
    // full manager can load must then fail with the same exception as a missing one.
    vask::resource_manager bare(*m_resources->m_device, nullptr, L"", vask::resource_manager::loader_set{});
    engine_services services(bare, *m_materials, nullptr);
    EXPECT_THROW(services.skin_model(L"two_bone_bar", 0), std::runtime_error);
    EXPECT_EQ(services.sound(L"sound/none"), nullptr);
}

TEST_F(engine_services_test, bones_length_and_pose_come_from_the_model_and_a_null_model_has_none)
{
    skin_entry* const model = m_services->skin_model(L"two_bone_bar", 0);
    const vask::skin_mesh& mesh = model->m_object->mesh();
    // The service returns the mesh's own bone number, which also serves as an index into a pose; a
    // name the mesh does not have gives -1.
    EXPECT_EQ(m_services->bone_index(model, "upper"), mesh.find_bone("upper"));
    EXPECT_GE(m_services->bone_index(model, "lower"), 0);
    EXPECT_EQ(m_services->bone_index(model, "bat"), -1);
    EXPECT_FLOAT_EQ(m_services->animation_length(model), model->m_object->anim().period());
    EXPECT_GT(m_services->animation_length(model), 0.0f);

    // The pose is the sampler's, one matrix per bone, written over what the buffer held.
    bone_pose pose(7, d3dx::matrix_translation(9, 9, 9));
    m_services->sample_pose(model, 1.0f, pose);
    vask::skin_pose expected;
    // The expected pose comes straight from the sampler for the same model and time.
    vask::skin_pose::update(*model, 1.0f, expected);
    // The sizes are asserted, not just expected, because the loop below indexes both arrays with
    // one counter.
    ASSERT_EQ(pose.size(), static_cast<std::size_t>(mesh.bone_count()));
    ASSERT_EQ(pose.size(), expected.m_matrices.size());
    for (std::size_t i = 0; i < pose.size(); ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(pose[i].m[r][c], expected.m_matrices[i].m[r][c]);

    // A null model is allowed and gives neutral answers: no bone, zero length and an empty pose.
    // The pose is emptied, not left alone, so the caller never keeps the matrices of an earlier
    // model.
    EXPECT_EQ(m_services->bone_index(nullptr, "upper"), -1);
    EXPECT_EQ(m_services->animation_length(nullptr), 0.0f);
    m_services->sample_pose(nullptr, 1.0f, pose);
    EXPECT_TRUE(pose.empty());
}

TEST_F(engine_services_test, effects_are_the_particle_managers_and_end_with_their_last_holder)
{
    // A name without a registered effect gives a null handle, not an exception, so callers have to
    // test the result.
    EXPECT_EQ(m_services->create_effect(L"no_such_effect", 0), nullptr);
    EXPECT_EQ(m_services->create_effect(L"", 0), nullptr);

    effect_handle spark = m_services->create_effect(L"spark", 0);
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(m_particles->live_count(), 1u);
    // Both updates run at time 0, the moment of creation, so the effect cannot end by age. What
    // differs between them is whether a handle is still held, and that alone decides if the effect
    // stays alive.
    m_particles->update(0);
    EXPECT_EQ(m_particles->live_count(), 1u) << "held";
    spark.reset();
    m_particles->update(0);
    EXPECT_EQ(m_particles->live_count(), 0u);

    // The particle manager is optional. Without one, even a name that is registered elsewhere
    // gives a null handle.
    engine_services without(*m_resources, *m_materials, nullptr);
    EXPECT_EQ(without.create_effect(L"spark", 0), nullptr);
}

}  // namespace
