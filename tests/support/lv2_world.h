// Test support: one lilv world as an LV2 host has it, the installed bundles (the LV2
// specifications among them) and one bundle built beside the test, with the look-ups the LV2
// tests make of it.
#pragma once

#include <lilv/lilv.h>

#include <string>

namespace test_support {

struct lv2_world {
    // bundle: the bundle's folder, ending in '/'.
    explicit lv2_world(const char *bundle) : world(lilv_world_new())
    {
        lilv_world_load_all(world);
        LilvNode *node = lilv_new_file_uri(world, nullptr, bundle);
        lilv_world_load_bundle(world, node);
        lilv_node_free(node);
    }
    ~lv2_world() { lilv_world_free(world); }
    lv2_world(const lv2_world &) = delete;
    lv2_world &operator=(const lv2_world &) = delete;

    const LilvPlugin *plugin(const char *uri)
    {
        LilvNode *node = lilv_new_uri(world, uri);
        const LilvPlugin *p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        return p;
    }
    // A node that frees itself.
    struct node {
        LilvNode *n;
        ~node() { lilv_node_free(n); }
        operator const LilvNode *() const { return n; }
    };
    node uri(const std::string &u) { return node{lilv_new_uri(world, u.c_str())}; }

    LilvWorld *world;
};

} // namespace test_support
