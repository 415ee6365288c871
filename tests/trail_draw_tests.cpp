// The trail effect drawn through a real GL context in a real window: what the
// renderer receives (feedback mode), what lands in the back buffer, the
// projection the host sets and the render state the effect sets.
#include "effect/effect_host.h"
#include "effect/trails.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A windowed effect window, so no display mode changes hands; any message
// box the host shows is answered and fails the test.
class TrailDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenEffectWindow("Trail draw test", kWidth, kHeight, 16, false));
        opened_ = true;
        glGetDoublev(GL_PROJECTION_MATRIX, projection_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
    }

    void TearDown() override
    {
        if (opened_)
            CloseEffectWindow();
        for (const SeenBox& box : boxes_.Seen())
            ADD_FAILURE() << "message box \"" << box.text << "\" (" << box.caption << ")";
    }

    // Window coordinates of a point of the heads' space, the model-view being
    // the one every frame loads: 20 units straight ahead of the eye.
    void Project(float x, float y, float z, double out[3]) const
    {
        gluProject(x, y, z, kModelView, projection_, viewport_, &out[0], &out[1], &out[2]);
    }

    enum class Sight { Inside, Outside, Edge };

    // Where a point of the heads' space falls against the view volume, with
    // a margin for the renderer's single-precision clipping.
    Sight InViewVolume(float x, float y, float z) const
    {
        const double eye[4] = {x, y, z - 20.0, 1.0};
        double clip[4] = {};
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                clip[row] += projection_[col * 4 + row] * eye[col];
        const double margin = 1e-5 * std::fabs(clip[3]);
        Sight sight = Sight::Inside;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(clip[i]) > clip[3] + margin)
                return Sight::Outside;
            if (std::fabs(clip[i]) > clip[3] - margin)
                sight = Sight::Edge;
        }
        return sight;
    }

    static constexpr GLdouble kModelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -20, 1};

    MessageBoxWatcher boxes_;
    bool opened_ = false;
    GLdouble projection_[16] = {};
    GLint viewport_[4] = {};
};

struct FedPoint {
    float x, y, z, r, g, b, a;
};

// Runs one DrawTrailFrame in feedback mode and returns the points it sent.
std::vector<FedPoint> FeedbackOfOneFrame()
{
    constexpr int kValuesPerPoint = 8;  // token, x, y, z, r, g, b, a
    static GLfloat buffer[kHistoryPoints * kValuesPerPoint + 64];
    glFeedbackBuffer(static_cast<GLsizei>(std::size(buffer)), GL_3D_COLOR, buffer);
    glRenderMode(GL_FEEDBACK);
    EXPECT_TRUE(DrawTrailFrame());
    const GLint count = glRenderMode(GL_RENDER);
    EXPECT_GE(count, 0) << "feedback buffer overflow";

    std::vector<FedPoint> points;
    for (GLint i = 0; i + kValuesPerPoint <= count; i += kValuesPerPoint) {
        if (buffer[i] != GL_POINT_TOKEN) {
            ADD_FAILURE() << "feedback token " << buffer[i] << " at " << i;
            break;
        }
        const GLfloat* v = buffer + i + 1;
        points.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
    }
    EXPECT_EQ(count % kValuesPerPoint, 0);
    return points;
}

float Clamped(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

TEST_F(TrailDrawTest, FramesDrawTheHistoryFadingInTheHeadsColours)
{
    // The heads as they should move, seeded and stepped apart from the effect.
    TrailHeads heads;
    TrailRandom random;
    SeedHeads(heads, random);

    auto history = std::make_unique<TrailHistory>();
    float slotAlpha[kHistorySlots];
    float alpha = 1.0f;
    for (float& a : slotAlpha)
        a = alpha = NextTrailAlpha(alpha);

    const double centreX = viewport_[0] + viewport_[2] / 2.0;
    const double centreY = viewport_[1] + viewport_[3] / 2.0;
    bool sawClamp = false;

    for (int frame = 1; frame <= 253; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        *history = TrailEffect().history;  // what this frame is to draw
        const std::vector<FedPoint> points = FeedbackOfOneFrame();

        const int slots = std::min(frame - 1, kHistorySlots);
        // Feedback drops the points outside the view volume; the rest come in
        // drawing order. where[j * 25 + k] is the index of slot j, head k.
        std::vector<int> where(static_cast<size_t>(slots * kHeadCount), -1);
        size_t fed = 0;
        int wrong = 0;
        for (int j = 0; j < slots && wrong < 5; ++j) {
            for (int k = 0; k < kHeadCount && wrong < 5; ++k) {
                const int at = j * kHeadCount + k;
                const Sight sight = InViewVolume(history->histX[at], history->histY[at], history->histZ[at]);
                if (sight == Sight::Outside)
                    continue;
                double w[3];
                Project(history->histX[at], history->histY[at], history->histZ[at], w);
                // The colour follows the head's depth before this frame's pass.
                const TrailColour c = HeadColour(k, heads.posZ[k]);
                const FedPoint p = fed < points.size() ? points[fed] : FedPoint{-1, -1, -1, -1, -1, -1, -1};
                const bool place = std::fabs(p.x - w[0]) < 0.01 && std::fabs(p.y - w[1]) < 0.01 &&
                                   std::fabs(p.z - w[2]) < 1e-5;
                const bool colour = p.r == Clamped(c.red) && p.g == Clamped(c.green) && p.b == Clamped(c.blue) &&
                                    p.a == Clamped(slotAlpha[j]);
                if (place && colour) {
                    where[static_cast<size_t>(at)] = static_cast<int>(fed++);
                    sawClamp = sawClamp || c.green < 0.0f || c.blue < 0.0f || c.red < 0.0f;
                } else if (sight == Sight::Inside) {
                    ADD_FAILURE() << "slot " << j << " head " << k << ": drawn at (" << p.x << ", " << p.y << ", "
                                  << p.z << ") rgba (" << p.r << ", " << p.g << ", " << p.b << ", " << p.a
                                  << "), expected (" << w[0] << ", " << w[1] << ", " << w[2] << ") rgba ("
                                  << c.red << ", " << c.green << ", " << c.blue << ", " << slotAlpha[j] << ")";
                    ++wrong;
                }
            }
        }
        ASSERT_EQ(wrong, 0);
        ASSERT_EQ(fed, points.size()) << "points drawn beyond those expected";
        // Most of every slot is in view: the checks above are not vacuous.
        EXPECT_GE(points.size(), static_cast<size_t>(slots * kHeadCount * 3 / 5));

        if (frame == 2) {
            for (const FedPoint& p : points)
                EXPECT_EQ(p.a, 0.996f);
        }
        // Until the history is full the oldest slot drawn is still unfilled:
        // its points sit at the origin, as faint as the frame is late.
        if (frame >= 3 && frame <= 251) {
            const int oldest = frame - 2;
            for (int k = 0; k < kHeadCount; ++k) {
                const int i = where[static_cast<size_t>(oldest * kHeadCount + k)];
                ASSERT_GE(i, 0) << "head " << k << " at the origin was not drawn";
                const FedPoint& p = points[static_cast<size_t>(i)];
                EXPECT_NEAR(p.x, centreX, 1e-3);
                EXPECT_NEAR(p.y, centreY, 1e-3);
                EXPECT_NEAR(p.a, 1.0 - 0.004 * (frame - 1), 2e-6);
            }
        }
        // Slot 1 repeats slot 0 from the fourth frame on.
        if (frame >= 4) {
            for (int k = 0; k < kHeadCount; ++k) {
                const int first = where[static_cast<size_t>(k)];
                const int second = where[static_cast<size_t>(kHeadCount + k)];
                ASSERT_EQ(first < 0, second < 0) << "head " << k;
                if (first < 0)
                    continue;
                const FedPoint& newest = points[static_cast<size_t>(first)];
                const FedPoint& again = points[static_cast<size_t>(second)];
                EXPECT_TRUE(newest.x == again.x && newest.y == again.y && newest.z == again.z) << "head " << k;
            }
        }

        SimulationPass(heads);
        const TrailHistory& stored = TrailEffect().history;
        EXPECT_EQ(stored.storedFrames, slots + 1);
        for (int k = 0; k < kHeadCount; ++k) {
            ASSERT_TRUE(stored.histX[k] == heads.posX[k] && stored.histY[k] == heads.posY[k] &&
                        stored.histZ[k] == heads.posZ[k])
                << "slot 0 head " << k;
        }
    }
    // The renderer clamps: some colour component sent was below 0 and came back as 0.
    EXPECT_TRUE(sawClamp);

    GLdouble modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(modelView[i], kModelView[i]) << "model-view element " << i;
}

TEST_F(TrailDrawTest, BackBufferShowsAHeadInItsOwnChannel)
{
    RECT client = {};
    ASSERT_TRUE(GetClientRect(EffectHost().window, &client));
    ASSERT_TRUE(DrawTrailFrame());  // stores the first positions, draws nothing

    // Where frame 2 draws each head, and the colour it draws it in.
    const TrailEffectState& effect = TrailEffect();
    double at[kHeadCount][3];
    for (int k = 0; k < kHeadCount; ++k)
        Project(effect.history.histX[k], effect.history.histY[k], effect.history.histZ[k], at[k]);
    auto nearestOther = [&](double x, double y, int skip) {
        double best = 1e9;
        for (int k = 0; k < kHeadCount; ++k)
            if (k != skip)
                best = std::min(best, std::hypot(at[k][0] - x, at[k][1] - y));
        return best;
    };
    int head = -1;
    for (int k = 0; k < kHeadCount && head < 0; ++k) {
        if (at[k][0] >= 4 && at[k][0] < client.right - 4 && at[k][1] >= 4 && at[k][1] < client.bottom - 4 &&
            nearestOther(at[k][0], at[k][1], k) > 8)
            head = k;
    }
    ASSERT_GE(head, 0) << "no head stands apart inside the client area";
    const int channel = head % 3;
    ASSERT_GT(nearestOther(2.5, 2.5, -1), 20) << "a head is drawn near the corner";

    // Fill the back buffer so that the frame's own clear shows too.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    ASSERT_TRUE(DrawTrailFrame());
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    unsigned char pixel[4] = {};
    glReadPixels(static_cast<GLint>(at[head][0]), static_cast<GLint>(at[head][1]), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixel);
    unsigned char corner[4] = {};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    SCOPED_TRACE(testing::Message() << "head " << head << " at (" << at[head][0] << ", " << at[head][1]
                                    << ") reads rgb (" << int(pixel[0]) << ", " << int(pixel[1]) << ", "
                                    << int(pixel[2]) << ")");
    EXPECT_GT(pixel[channel], 50);
    for (int c = 0; c < 3; ++c) {
        if (c != channel) {
            EXPECT_LE(2 * pixel[c], pixel[channel]) << "channel " << c;
        }
    }
    EXPECT_EQ(corner[0] | corner[1] | corner[2], 0);
}

TEST_F(TrailDrawTest, ResizeSetsViewportAndPerspective)
{
    struct Row {
        int width, height;
        GLint viewport[4];
        double aspect;
    };
    const Row table[] = {
        {800, 600, {0, 0, 800, 600}, 800.0 / 600.0},
        {640, 480, {0, 0, 640, 480}, 640.0 / 480.0},
        {300, 500, {0, 0, 300, 500}, 0.6},
        {800, 0, {0, 0, 800, 1}, 800.0},  // minimised: height taken as 1
    };
    const double nearPlane = 0.10000000149011612;
    const double farPlane = 100.0;
    const double cot = 1.0 / std::tan(22.5 * 3.14159265358979323846 / 180.0);

    for (const Row& row : table) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        // Leave the matrices and the mode in a state the resize must undo.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(1.0f, 2.0f, 3.0f);
        glMatrixMode(GL_TEXTURE);

        ResizeEffectView(row.width, row.height);

        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(viewport[i], row.viewport[i]) << "viewport element " << i;

        double expected[16] = {};
        expected[0] = cot / row.aspect;
        expected[5] = cot;
        expected[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
        expected[11] = -1.0;
        expected[14] = -2.0 * farPlane * nearPlane / (farPlane - nearPlane);
        GLdouble matrix[16];
        glGetDoublev(GL_PROJECTION_MATRIX, matrix);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(matrix[i], expected[i], 1e-6 * std::fabs(expected[i])) << "projection element " << i;

        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        glGetDoublev(GL_MODELVIEW_MATRIX, matrix);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(matrix[i], i % 5 == 0 ? 1.0 : 0.0) << "model-view element " << i;
        glMatrixMode(GL_TEXTURE);
        glGetDoublev(GL_TEXTURE_MATRIX, matrix);
        EXPECT_EQ(matrix[12], 0.0) << "the texture matrix was not meant to move";
    }
}

TEST_F(TrailDrawTest, InitTrailsSetsTheRenderState)
{
    auto check = [](const char* when) {
        SCOPED_TRACE(when);
        struct Switch {
            GLenum cap;
            GLboolean on;
        };
        const Switch switches[] = {
            {GL_BLEND, GL_TRUE}, {GL_POINT_SMOOTH, GL_TRUE}, {GL_DEPTH_TEST, GL_FALSE}, {GL_TEXTURE_2D, GL_TRUE}};
        for (const Switch& s : switches)
            EXPECT_EQ(glIsEnabled(s.cap), s.on) << "capability 0x" << std::hex << s.cap;

        struct Value {
            GLenum name;
            GLint expected;
        };
        const Value values[] = {{GL_BLEND_SRC, GL_SRC_ALPHA},
                                {GL_BLEND_DST, GL_ONE},
                                {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST}};
        for (const Value& v : values) {
            GLint got = 0;
            glGetIntegerv(v.name, &got);
            EXPECT_EQ(got, v.expected) << "state 0x" << std::hex << v.name;
        }
        GLfloat clear[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_TRUE(clear[0] == 0.0f && clear[1] == 0.0f && clear[2] == 0.0f && clear[3] == 0.5f)
            << "clear colour (" << clear[0] << ", " << clear[1] << ", " << clear[2] << ", " << clear[3] << ")";
        GLfloat depth = 0.0f;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
        EXPECT_EQ(depth, 1.0f);

        // It also clears the colour buffer once.
        glFinish();
        glReadBuffer(GL_BACK);
        unsigned char pixel[4] = {};
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0] | pixel[1] | pixel[2], 0);
    };
    check("as the window opened");

    // Turn everything the other way, fill the buffer, and set it up again.
    glDisable(GL_BLEND);
    glDisable(GL_POINT_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ZERO);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glClearDepth(0.25);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_TRUE(InitTrails());
    check("after InitTrails again");
}

}  // namespace
