// stage — the CPU compositor's drawing of one quad (CpuCompositor::DrawQuad): coverage,
// sampling, tint and tone, and the pixman steps that give GL's sums fastest.
#include <pixman.h>

#include <algorithm>
#include <cmath>

#include "engine/render/cpu_compositor.h"
#include "engine/render/cpu_compositor_parts.h"

namespace stage {

using compositing::ImageRef;
using compositing::kRgba;
using compositing::Point2;
using compositing::Solid;

// One quad drawn into a box of the destination: its coverage, and the sampling, tinting and
// compositing steps that DrawQuad() chooses between. Temporary images come from `scratch`.
struct CpuCompositor::QuadPainter {
    // What the sampler gives at each covered pixel: a placed source image (read at the
    // target's coordinates), or an image of the box (read from 0, 0) where the sampling
    // takes two reads: straight colour by straight alpha, or two levels blended.
    struct Sampled {
        pixman_image_t* image = nullptr;
        int x = 0, y = 0;
    };

    const Quad& quad;
    const int* box;
    int bw, bh;
    pixman_image_t* destination;
    Scratch& scratch;
    ImageRef coverage, white, temps[2];

    static bool Trims(const Quad& quad, const Source* const sources[2],
                      const Source* const greys[2]);
    static bool TrimToAlpha(const Quad& quad, const Source& s, int part[4]);

    QuadPainter(const Quad& q, const int b[4], pixman_image_t* into, Scratch& memory)
        : quad(q), box(b), bw(b[2] - b[0]), bh(b[3] - b[1]), destination(into), scratch(memory) {}

    // Coverage of a quad that is not axis-aligned: one sample at each pixel centre, as GL.
    void Cover() {
        if (quad.axisAligned) return;
        coverage.image = scratch.Image(PIXMAN_a1, bw, bh, true);
        auto fx = [&](double x) { return pixman_double_to_fixed(x - box[0]); };
        auto fy = [&](double y) { return pixman_double_to_fixed(y - box[1]); };
        const Point2* c = quad.corner;
        pixman_triangle_t triangles[2] = {
            {{fx(c[0].x), fy(c[0].y)}, {fx(c[1].x), fy(c[1].y)}, {fx(c[2].x), fy(c[2].y)}},
            {{fx(c[2].x), fy(c[2].y)}, {fx(c[3].x), fy(c[3].y)}, {fx(c[0].x), fy(c[0].y)}}};
        pixman_add_triangles(coverage.image, 0, 0, 2, triangles);
    }
    // The coverage as a mask of its own (none for an axis-aligned quad).
    pixman_image_t* CoverageMask() const {
        return coverage.image ? pixman_image_ref(coverage.image) : nullptr;
    }
    // A mask of opacity `a` over the covered pixels (none when it would change nothing).
    pixman_image_t* Mask(float a) {
        if (!coverage.image) return a >= 1 ? nullptr : Solid(a, a, a, a);
        if (a >= 1) return pixman_image_ref(coverage.image);
        pixman_image_t* image = scratch.Image(PIXMAN_a8, bw, bh, false);
        ImageRef opacity(Solid(a, a, a, a));
        pixman_image_composite32(PIXMAN_OP_SRC, opacity.image, coverage.image, image, 0, 0, 0, 0, 0,
                                 0, bw, bh);
        return image;
    }
    // The transform that maps target pixels to a source's texels.
    static pixman_f_transform_t FloatTransformFor(const Quad& quad, const Source* s) {
        const double tw = s->width, th = s->height;
        pixman_f_transform_t f;
        pixman_f_transform_init_identity(&f);
        for (int k = 0; k < 3; ++k) {
            f.m[0][k] = quad.toUv[0][k] * tw;
            // Texel rows count down from a picture's top row, up from GL's row 0.
            f.m[1][k] = (s->bottomFirst ? 1 : -1) * quad.toUv[1][k] * th;
        }
        if (!s->bottomFirst) f.m[1][2] += th;
        return f;
    }
    pixman_transform_t TransformFor(const Source* s) const {
        const pixman_f_transform_t f = FloatTransformFor(quad, s);
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &f);
        return t;
    }
    void SetSampling(pixman_image_t* image, const pixman_transform_t& t) const {
        pixman_image_set_transform(image, &t);
        pixman_image_set_filter(image, quad.point ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                                nullptr, 0);
        pixman_image_set_repeat(image, quad.repeat ? PIXMAN_REPEAT_NORMAL : PIXMAN_REPEAT_PAD);
    }
    void Place(const Source* s) const {
        const pixman_transform_t t = TransformFor(s);
        for (pixman_image_t* image : {s->image, s->colour})
            if (image) SetSampling(image, t);
    }
    pixman_image_t* White() {
        if (!white.image) white.image = Solid(1, 1, 1, 1);
        return white.image;
    }
    // A placed image sampled over the box into `into` (an image of the box).
    void SampleInto(pixman_image_t* placed, pixman_image_t* into) const {
        pixman_image_composite32(PIXMAN_OP_SRC, placed, nullptr, into, box[0], box[1], 0, 0, 0, 0,
                                 bw, bh);
    }
    Sampled Sample(const Source* const pair[2], ImageRef& temp) {
        if (!pair[0]) return {White(), 0, 0};
        Place(pair[0]);
        if (!pair[0]->colour && !pair[1]) return {pair[0]->image, box[0], box[1]};
        // Each read is sampled into an image of its own, through pixman's bilinear fast paths,
        // and the samples are combined untransformed: a transformed source under a mask (or
        // two transformed images in one step) takes pixman's general path, five to ten times
        // slower (a line of text: 17 ns a pixel, now 5). The sums are the same.
        temp.image = scratch.Image(kRgba, bw, bh, false);
        ImageRef other(scratch.Image(kRgba, bw, bh, false));
        if (pair[0]->colour) {
            // Straight colour filtered, multiplied by straight alpha filtered.
            SampleInto(pair[0]->colour, temp.image);
            SampleInto(pair[0]->image, other.image);
            pixman_image_composite32(PIXMAN_OP_IN_REVERSE, other.image, nullptr, temp.image, 0, 0,
                                     0, 0, 0, 0, bw, bh);
        } else {
            // Trilinear: the two levels' samples, blended by the share of the smaller one.
            const float next = quad.nextLevelWeight;
            Place(pair[1]);
            SampleInto(pair[0]->image, temp.image);
            SampleInto(pair[1]->image, other.image);
            ImageRef keep(Solid(0, 0, 0, 1 - next)), take(Solid(0, 0, 0, next));
            pixman_image_composite32(PIXMAN_OP_IN_REVERSE, keep.image, nullptr, temp.image, 0, 0, 0,
                                     0, 0, 0, bw, bh);
            pixman_image_composite32(PIXMAN_OP_ADD, other.image, take.image, temp.image, 0, 0, 0, 0,
                                     0, 0, bw, bh);
        }
        return {temp.image, 0, 0};
    }
    void Composite(pixman_op_t op, const Sampled& src, pixman_image_t* m) {
        pixman_image_composite32(op, src.image, m, destination, src.x, src.y, 0, 0, box[0], box[1],
                                 bw, bh);
        if (m) pixman_image_unref(m);
    }
    // The source sampled once into an image of the box (if it is not one already).
    void Own(Sampled& sampled, ImageRef& temp) {
        if (sampled.image == temp.image) return;
        temp.image = scratch.Image(kRgba, bw, bh, false);
        pixman_image_composite32(PIXMAN_OP_SRC, sampled.image, nullptr, temp.image, sampled.x,
                                 sampled.y, 0, 0, 0, 0, bw, bh);
        sampled = {temp.image, 0, 0};
    }
    // Scales an image of the box channel by channel: a component-alpha mask under IN_REVERSE
    // multiplies the destination by it.
    static void ScaleBy(pixman_image_t* white, pixman_image_t* image, int width, int height,
                        float r, float g, float b, float a) {
        ImageRef by(Solid(r, g, b, a));
        pixman_image_set_component_alpha(by.image, 1);
        pixman_image_composite32(PIXMAN_OP_IN_REVERSE, white, by.image, image, 0, 0, 0, 0, 0, 0,
                                 width, height);
    }
    void Scale(pixman_image_t* image, int width, int height, float r, float g, float b, float a) {
        ScaleBy(White(), image, width, height, r, g, b, a);
    }

    // GL blends colour × alpha: alpha blending over the target by the draw's alpha, additive
    // blending onto it, leaving its alpha as it was (an alpha of zero here).
    pixman_op_t Operator() const { return quad.additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER; }
    float Alpha() const { return quad.additive ? 0 : quad.tint[3]; }

    void DrawUntextured() {
        const float* t = quad.tint;
        ImageRef colour(Solid(t[0] * t[3], t[1] * t[3], t[2] * t[3], Alpha()));
        Composite(Operator(), {colour.image, 0, 0}, CoverageMask());
    }
    // Faded: pixman has no fast path for a transformed source under a mask (a photo at half
    // opacity took 9.5 ms at 720x1280, against 1.5 ms for the opaque one), but has one for
    // each step apart: sampling the box, then blending it by the opacity. The sums are the
    // same; the sampled pixels are 8-bit either way.
    void DrawFaded(Sampled src) {
        pixman_image_t* m = Mask(quad.tint[3]);
        if (m && !coverage.image) Own(src, temps[0]);
        Composite(PIXMAN_OP_OVER, src, m);
    }
    // A tinted, toned or added draw: the source is sampled once into an image of the box,
    // whose premultiplied colour is then scaled channel by channel, the grey likewise added
    // for the tone, and composited in one step.
    void DrawTintedBox(Sampled src, const Source* const greys[2]) {
        const float* t = quad.tint;
        const float e = quad.effect, k = t[3] * (1 - e);
        Own(src, temps[0]);
        Scale(src.image, bw, bh, t[0] * k, t[1] * k, t[2] * k, Alpha());
        if (greys[0]) {
            Sampled grey = Sample(greys, temps[1]);
            Own(grey, temps[1]);
            Scale(grey.image, bw, bh, e * t[3], e * t[3], e * t[3], 0);
            pixman_image_composite32(PIXMAN_OP_ADD, grey.image, nullptr, src.image, 0, 0, 0, 0, 0,
                                     0, bw, bh);
        }
        Composite(Operator(), src, CoverageMask());
    }
};

namespace {

// Rows of the target drawn at once where a source's transparent texels are left out.
constexpr int kTrimmedRows = 32;

}  // namespace

// An untinted, axis-aligned draw blended normally, of a source whose texel rows say where
// alpha is, scaled without turning: a texel of no alpha (premultiplied, so no colour either)
// leaves the target as it was, and so does every pixel whose samples are all such texels.
bool CpuCompositor::QuadPainter::Trims(const Quad& quad, const Source* const sources[2],
                                       const Source* const greys[2]) {
    const Source* s = sources[0];
    const float* t = quad.tint;
    return s && !s->rowSpans.empty() && !s->colour && !sources[1] && !greys[0] &&
           quad.axisAligned && !quad.additive && !quad.repeat && quad.effect == 0 && t[0] >= 1 &&
           t[1] >= 1 && t[2] >= 1 && t[3] >= 1 && quad.toUv[0][1] == 0 && quad.toUv[1][0] == 0;
}

// Narrows `part` to the pixels whose samples may read a texel with alpha (a texel's margin
// either side, for rounding); false when none may.
bool CpuCompositor::QuadPainter::TrimToAlpha(const Quad& quad, const Source& s, int part[4]) {
    const pixman_f_transform_t f = FloatTransformFor(quad, &s);
    const double sx = f.m[0][0], tx = f.m[0][2], sy = f.m[1][1], ty = f.m[1][2];
    if (sx == 0 || sy == 0) return true;
    // The texel rows the part's rows sample (a sample reads the row below its centre and the
    // next; pixels beyond the picture read its edge).
    const double v0 = sy * (part[1] + 0.5) + ty - 0.5, v1 = sy * (part[3] - 0.5) + ty - 0.5;
    const int r0 = std::clamp(static_cast<int>(std::floor(std::min(v0, v1))) - 1, 0, s.height - 1);
    const int r1 = std::clamp(static_cast<int>(std::floor(std::max(v0, v1))) + 2, 0, s.height - 1);
    int c0 = s.width, c1 = -1;
    for (int r = r0; r <= r1; ++r) {
        const auto [first, last] = s.rowSpans[static_cast<std::size_t>(r)];
        if (first > last) continue;
        c0 = std::min(c0, first), c1 = std::max(c1, last);
    }
    if (c0 > c1) return false;
    // The pixels whose samples meet texel columns c0 .. c1; an edge column with alpha reaches
    // every pixel beyond it.
    auto pixelOf = [&](double column) { return (column + 0.5 - tx) / sx - 0.5; };
    const double a = pixelOf(c0 - 1.0), b = pixelOf(c1 + 1.0);
    double left = std::min(a, b), right = std::max(a, b);
    if ((sx > 0 ? c0 : c1) == (sx > 0 ? 0 : s.width - 1)) left = part[0];
    if ((sx > 0 ? c1 : c0) == (sx > 0 ? s.width - 1 : 0)) right = part[2];
    part[0] = std::max(part[0], static_cast<int>(std::floor(left)) - 1);
    part[2] = std::min(part[2], static_cast<int>(std::ceil(right)) + 2);
    return part[0] < part[2];
}

void CpuCompositor::DrawQuad(const Quad& quad, const Source* const sources[2],
                             const Source* const greys[2], const int box[4],
                             pixman_image_t* destination, Scratch& scratch) {
    if (!QuadPainter::Trims(quad, sources, greys)) {
        DrawPart(quad, sources, greys, box, destination, scratch);
        return;
    }
    // A glow stretched over the frame is transparent in its corners: drawn a few rows at a
    // time, each only as wide as its texels have alpha.
    for (int top = box[1]; top < box[3]; top += kTrimmedRows) {
        int part[4] = {box[0], top, box[2], std::min(box[3], top + kTrimmedRows)};
        if (QuadPainter::TrimToAlpha(quad, *sources[0], part))
            DrawPart(quad, sources, greys, part, destination, scratch);
    }
}

void CpuCompositor::DrawPart(const Quad& quad, const Source* const sources[2],
                             const Source* const greys[2], const int box[4],
                             pixman_image_t* destination, Scratch& scratch) {
    scratch.Reset();
    QuadPainter painter(quad, box, destination, scratch);
    painter.Cover();
    if (!sources[0]) {
        painter.DrawUntextured();
        return;
    }
    QuadPainter::Sampled src = painter.Sample(sources, painter.temps[0]);
    const float* t = quad.tint;
    if (!quad.additive && quad.effect == 0 && t[0] >= 1 && t[1] >= 1 && t[2] >= 1) {
        painter.DrawFaded(src);
        return;
    }
    painter.DrawTintedBox(src, greys);
}

// The test is on the whole quad's area, so that all its bands would choose alike.
bool CpuCompositor::TintsTexels(const Item& item) {
    const Quad& quad = *item.quad;
    const Source* only = item.sources[0];
    const Source* grey = item.greys[0];
    const float* t = quad.tint;
    // (an untinted one, faded or not, is drawn as it is)
    const bool plain = quad.effect == 0 && t[0] >= 1 && t[1] >= 1 && t[2] >= 1;
    return only && !plain && !quad.additive && !item.sources[1] && !only->colour &&
           (!grey || (grey->width == only->width && grey->height == only->height)) &&
           static_cast<std::int64_t>(only->width) * only->height * 16 <= item.pixels;
}

// Filtering is linear, so the blend of the filtered colour and grey is the filtered blend,
// and the tinted texels drawn with OVER give the tinted draw.
std::unique_ptr<CpuCompositor::Source> CpuCompositor::TintTexels(const Quad& quad,
                                                                 const Source& only,
                                                                 const Source* grey,
                                                                 Scratch& scratch) {
    scratch.Reset();
    const int w = only.width, h = only.height;
    ImageRef white(Solid(1, 1, 1, 1));
    auto texels = [&](const Source& from, pixman_image_t* into, float r, float g, float b,
                      float a) {
        pixman_image_set_transform(from.image, nullptr);
        pixman_image_set_filter(from.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, from.image, nullptr, into, 0, 0, 0, 0, 0, 0, w, h);
        QuadPainter::ScaleBy(white.image, into, w, h, r, g, b, a);
    };
    auto tinted = std::make_unique<Source>();
    tinted->width = w, tinted->height = h, tinted->bottomFirst = only.bottomFirst;
    tinted->pixels.resize(static_cast<std::size_t>(w) * h);
    tinted->image = pixman_image_create_bits(kRgba, w, h, tinted->pixels.data(), w * 4);
    const float* t = quad.tint;
    const float e = quad.effect, k = t[3] * (1 - e);
    texels(only, tinted->image, t[0] * k, t[1] * k, t[2] * k, t[3]);
    if (grey) {
        ImageRef toned(scratch.Image(kRgba, w, h, false));
        texels(*grey, toned.image, e * t[3], e * t[3], e * t[3], 0);
        pixman_image_composite32(PIXMAN_OP_ADD, toned.image, nullptr, tinted->image, 0, 0, 0, 0, 0,
                                 0, w, h);
    }
    tinted->rowSpans.assign(static_cast<std::size_t>(h), {w, -1});
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = tinted->pixels.data() + static_cast<std::size_t>(y) * w;
        auto& [first, last] = tinted->rowSpans[static_cast<std::size_t>(y)];
        for (int x = 0; x < w; ++x) {
            if ((row[x] >> 24) == 0) continue;
            first = std::min(first, x);
            last = x;
        }
    }
    return tinted;
}

}  // namespace stage
