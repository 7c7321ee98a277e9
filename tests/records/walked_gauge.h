// A test fixture: one gauge module loaded, with its element chain walked as a host walks it.
#pragma once

#include <gtest/gtest.h>

#include "host_walk.h"
#include "opened_gauge.h"

class WalkedGauge : public testing::Test {
protected:
    explicit WalkedGauge(const char* file_name) : gauge{file_name} {}

    void SetUp() override {
        ASSERT_TRUE(gauge.loaded()) << gauge.module.error();
        chain = WalkChain(*gauge.image, gauge.header);
        ASSERT_EQ(chain.problem, "");
    }
    uint32_t element(size_t index) const { return chain.elements.at(index); }

    OpenedGauge gauge;
    ElementChain chain;
};
