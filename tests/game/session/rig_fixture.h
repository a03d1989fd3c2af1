#pragma once

// The game rig on the null back-end, with the random sequence started afresh for
// each test so that a game plays the same every run.

#include "game_rig.h"

#include "engine/core/compat.h"
#include "tests/engine/render/null_device_fixture.h"

#include <memory>

namespace session_test {

class rig_fixture : public vask::testing::null_device_fixture {
protected:
    void SetUp() override
    {
        null_device_fixture::SetUp();
        make_device();
        vask::crt_rand_reset();
        m_rig = std::make_unique<game_rig>(*m_device);
    }
    void TearDown() override
    {
        m_rig.reset();
        null_device_fixture::TearDown();
    }

    std::unique_ptr<game_rig> m_rig;
};

}  // namespace session_test
