/*
 * Checks how a scene node turns its rotation into a viewing direction and back, how it moves, and
 * how updates, reshapes and descriptions pass through its children. Angles are in degrees, and an
 * unrotated node looks along negative z. The direction tests compare with values worked out by
 * hand or with the normalised vector to a target. The tests of update and reshape use nodes that
 * write their hooks into one shared log, so the order of calls can be compared as a list.
 */
#include "engine/SceneNode.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct LookAtCase {
    vector3f rotation;
    vector3f expected;
};

TEST(SceneNodeLookAt, DirectionForRotations) {
    // In the fourth row the x turn of -45 tilts (0, 0, -1) down to (0, -0.7071, -0.7071), and the
    // y turn of 90 then swings the z part onto negative x, giving (-0.7071, -0.7071, 0). Turning
    // in the other order would give a different result.
    const LookAtCase cases[] = {
        {{0, 0, 0}, {0, 0, -1}},
        {{0, 90, 0}, {-1, 0, 0}},
        {{90, 0, 0}, {0, 1, 0}},
        {{-45, 90, 0}, {-0.7071f, -0.7071f, 0}},
        {{30, 45, 0}, {-0.6124f, 0.5f, -0.6124f}},
        {{0, 0, 75}, {0, 0, -1}}, // a pure z rotation does not change the direction
    };
    for (const LookAtCase& c : cases) {
        SceneNode node;
        node.setRotation(c.rotation);
        vector3f look = node.getLookAt();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(look[i], c.expected[i], 1e-4f) << "rotation " << c.rotation.x << " " << c.rotation.y;
        }
    }
}

TEST(SceneNodeLookAt, TargetModeWarnsAndAddsTargetRotation) {
    // The log is shared by the tests, so lines left by an earlier one would upset the count below.
    testPlatform().clear();
    SceneNode node;
    auto target = std::make_shared<SceneNode>();
    target->setRotation({0, 90, 0});
    node.setRelativeModeTarget(target);
    // The node has no rotation of its own, so looking along negative x can come only from the
    // target's 90 degrees about y.
    vector3f look = node.getLookAt();
    EXPECT_NEAR(look.x, -1.0f, 1e-6f);
    node.setPositionByMovingForward(2.0f);
    EXPECT_NEAR(node.position().x, -2.0f, 1e-5f);
    ASSERT_EQ(testPlatform().logLines.size(), 2u);
    EXPECT_EQ(testPlatform().logLines[0], "Warning: getLookAt for target mode probably broken");
}

struct TurnCase {
    vector3f point;
    vector3f expected;
};

TEST(SceneNodeLookAt, RotationTowardPoint) {
    const TurnCase cases[] = {
        {{-1, 0, 0}, {0, 90, 0}}, {{1, 0, 0}, {0, -90, 0}},
        {{0, 1, -1}, {45, 0, 0}}, {{0, 5, 0}, {0, 0, 0}}, // straight above: both angles 0
        {{0, 0, 0}, {0, 0, 0}},                           // the position itself
    };
    for (const TurnCase& c : cases) {
        SceneNode node;
        // Starting from a rotation with no zero in it shows that all three angles are replaced, z
        // included, even for the points that give no direction.
        node.setRotation({10, 20, 30});
        node.setRotationFromLookAt(c.point);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(node.rotation()[i], c.expected[i], 1e-4f)
                << "toward " << c.point.x << " " << c.point.y;
        }
    }
}

// A round trip: the angles computed from a point must give back the direction to it. Here the
// target lies (-7, 7, -6) away, which normalises to about (-0.605, 0.605, -0.518).
TEST(SceneNodeLookAt, LookAtAfterTurningPointsToTarget) {
    SceneNode node;
    node.setAxisConfiguration(36);
    node.setPosition({3, -2, 7});
    const vector3f target(-4, 5, 1);
    node.setRotationFromLookAt(target);
    vector3f expected = glm::normalize(target - node.position());
    vector3f look = node.getLookAt();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(look[i], expected[i], 1e-5f);
    }
}

TEST(SceneNodeMotion, MovingForwardFollowsLookAt) {
    SceneNode node;
    node.setPosition({300, 250, 0});
    node.setRotation({-45, 90, 0});
    // The node looks along (-0.7071, -0.7071, 0), so a step of -10 moves it backwards and up,
    // adding 7.071 to both x and y.
    node.setPositionByMovingForward(-10.0f);
    EXPECT_NEAR(node.position().x, 307.071f, 1e-3f);
    EXPECT_NEAR(node.position().y, 257.071f, 1e-3f);
    EXPECT_NEAR(node.position().z, 0.0f, 1e-4f);
}

// Records the order in which hooks run.
class RecordingNode : public SceneNode {
  public:
    RecordingNode(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void updateNode() override { log_.push_back("update " + name_); }
    void reshapeNode(const std::array<int, 2>& size) override {
        log_.push_back("reshape " + name_ + " " + std::to_string(size[0]));
    }

  private:
    std::string name_;
    // A reference to the test's vector, shared by its nodes, so the entries keep the order across
    // nodes. The vector must outlive them, which is why the tests declare it first.
    std::vector<std::string>& log_;
};

TEST(SceneNodeMotion, DisabledNodeStaysButChildrenUpdate) {
    std::vector<std::string> log;
    RecordingNode parent("parent", log);
    auto child = std::make_shared<RecordingNode>("child", log);
    child->setSpeed({1, 0, 0});
    parent.children().push_back(child);
    parent.setSpeed({0, 2, 0});
    parent.setAngularSpeed({0, 0, 5});
    parent.setEnabled(false);
    // Speed is added once per update, so two updates take the child from 0 to 2, while the
    // disabled parent neither moves nor runs its hook.
    parent.update();
    parent.update();
    EXPECT_EQ(parent.position(), vector3f(0, 0, 0));
    EXPECT_EQ(parent.rotation(), vector3f(0, 0, 0));
    EXPECT_EQ(child->position(), vector3f(2, 0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"update child", "update child"}));

    parent.setEnabled(true);
    log.clear();
    parent.update();
    EXPECT_EQ(parent.position(), vector3f(0, 2, 0));
    EXPECT_EQ(parent.rotation(), vector3f(0, 0, 5));
    // Once enabled, the parent runs its own hook before its child's.
    EXPECT_EQ(log, (std::vector<std::string>{"update parent", "update child"}));
}

TEST(SceneNodeMotion, ReshapeReachesChildrenButNotGrandchildren) {
    std::vector<std::string> log;
    RecordingNode parent("parent", log);
    auto child = std::make_shared<RecordingNode>("child", log);
    auto grandchild = std::make_shared<RecordingNode>("grandchild", log);
    child->children().push_back(grandchild);
    parent.children().push_back(child);
    parent.reshape({640, 480});
    EXPECT_EQ(log, (std::vector<std::string>{"reshape parent 640", "reshape child 640"}));
}

TEST(SceneNodeDescription, NamesClassAddressPoseAndChildren) {
    SceneNode node;
    node.setPosition({1, 2, 3});
    node.setRotation({4, 5, 6});
    node.children().push_back(std::make_shared<SceneNode>());
    std::string text = node.description();
    char address[32];
    // The description holds the node's address, which changes from run to run, so the expected
    // text is built from the same node. The format pads to at least eight digits and prints longer
    // addresses in full.
    std::snprintf(address, sizeof address, "0x%08lx", reinterpret_cast<unsigned long>(&node));
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // It stops before the child's address.
    EXPECT_EQ(text.rfind(std::string("<SceneNode ") + address +
                             ">\n position: 1.000000 2.000000 3.000000\n"
                             " rotation: 4.000000 5.000000 6.000000 \n children:(<SceneNode ",
                         0),
              0u)
        << text;
    EXPECT_EQ(text.back(), ')');
}
} // namespace
