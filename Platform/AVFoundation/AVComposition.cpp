/*
 * Keeps a timeline as a sorted list of segments that follow one another without gaps, each pairing
 * a stretch of composition time with a stretch of source time. An edit validates its times, splits
 * segments at the edit's edges, then moves, rescales or drops whole segments and counts itself.
 * MapToSource turns an asset time into a source, a position and a rate through SegmentAt. One
 * mutex guards segments, tracks and the edit count, so the mapping can be read from other threads
 * while edits are made.
 */
#include "Platform/AVFoundation/AVComposition.h"

#include <algorithm>
#include <cmath>

namespace avfoundation
{
namespace
{
// In seconds. Edges closer than this count as the same one, so rounding leaves no sliver segments.
const double kEpsilon = 1e-9;

// An invalid time becomes NaN, which fails every ordered comparison; the range checks below are
// written as !(x > 0) so that NaN is refused too.
double Seconds(const CMTime& time) { return SecondsOr(time, std::nan("")); }
} // namespace

std::shared_ptr<AVMutableComposition> AVMutableComposition::composition()
{
    return std::shared_ptr<AVMutableComposition>(new AVMutableComposition);
}

// The caller holds m_Mutex. It is not recursive, so code under the lock must use this and not
// duration().
double AVMutableComposition::DurationLocked() const
{
    return m_Segments.empty() ? 0.0 : m_Segments.back().start + m_Segments.back().duration;
}

// Cuts the segment that spans the time into two, so edits meet whole segments.
void AVMutableComposition::SplitAt(double seconds)
{
    for (size_t i = 0; i < m_Segments.size(); ++i)
    {
        // Splitting [2, 6) showing source [10, 18) at 3 gives a head of 1 s with source [10, 12)
        // and a tail [3, 6) with source [12, 18). A time on an edge or outside the timeline splits
        // nothing.
        Segment& s = m_Segments[i];
        if (seconds > s.start + kEpsilon && seconds < s.start + s.duration - kEpsilon)
        {
            Segment tail = s;
            const double head = seconds - s.start;
            const double sourceHead = s.sourceDuration * head / s.duration;
            s.duration = head;
            s.sourceDuration = sourceHead;
            tail.start = seconds;
            tail.duration -= head;
            tail.sourceStart += sourceHead;
            tail.sourceDuration -= sourceHead;
            // The insertion may reallocate and leave s dangling, so nothing touches it afterwards.
            m_Segments.insert(m_Segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return;
        }
    }
}

bool AVMutableComposition::insertTimeRange(const CMTimeRange& range, const std::shared_ptr<AVAsset>& asset, const CMTime& atTime,
                                           AVErrorRef* error)
{
    const double start = Seconds(range.start), length = Seconds(range.duration), at = Seconds(atTime);
    // Read before locking: the asset may be this very composition, whose duration() takes the same
    // mutex.
    const double assetDuration = asset ? SecondsOr(asset->duration(), -1.0) : -1.0;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!asset || assetDuration < 0.0 || !(length > 0.0) || !(start >= 0.0) || start + length > assetDuration + 1e-6 || !(at >= 0.0) ||
        at > DurationLocked() + kEpsilon || asset.get() == this)
    {
        if (error)
            *error = MakeError(-11800, "The operation could not be completed", "The time range cannot be inserted.");
        return false;
    }
    std::vector<Segment> inserted;
    if (const AVMutableComposition* other = dynamic_cast<const AVMutableComposition*>(asset.get()))
    {
        // Copies the overlapping parts of the other composition's segments, keeping their speed.
        // With the range [1, 2) inserted at 10, a segment [0, 2) showing source [5, 9) has ratio 2
        // and yields [10, 11) showing [7, 9).
        for (const Segment& s : other->segments())
        {
            const double from = std::max(s.start, start), to = std::min(s.start + s.duration, start + length);
            if (to <= from + kEpsilon)
                continue;
            Segment part = s;
            const double ratio = s.sourceDuration / s.duration;
            part.start = at + (from - start);
            part.duration = to - from;
            part.sourceStart = s.sourceStart + (from - s.start) * ratio;
            part.sourceDuration = part.duration * ratio;
            inserted.push_back(part);
        }
    }
    else
    {
        Segment s;
        s.start = at;
        s.duration = length;
        s.sourceStart = start;
        s.sourceDuration = length;
        // Null for an asset that is not a URL asset; such a segment makes isPlayable and
        // MapToSource return false.
        s.source = std::dynamic_pointer_cast<AVURLAsset>(std::const_pointer_cast<AVAsset>(asset));
        inserted.push_back(s);
    }
    // After the split no segment spans the insertion time, so moving the later ones by the length
    // opens a gap of exactly the right size.
    SplitAt(at);
    for (Segment& s : m_Segments)
        if (s.start >= at - kEpsilon)
            s.start += length;
    m_Segments.insert(std::upper_bound(m_Segments.begin(), m_Segments.end(), at,
                                       [](double t, const Segment& s) { return t < s.start + kEpsilon; }),
                      inserted.begin(), inserted.end());
    std::sort(m_Segments.begin(), m_Segments.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
    // Later insertions leave the tracks as they are, and so does removing segments.
    if (m_Tracks.empty())
        m_Tracks = asset->tracks();
    ++m_Edits;
    return true;
}

void AVMutableComposition::scaleTimeRange(const CMTimeRange& range, const CMTime& duration)
{
    const double start = Seconds(range.start), length = Seconds(range.duration), target = Seconds(duration);
    std::lock_guard<std::mutex> lock(m_Mutex);
    const double end = start + length;
    if (!(start >= 0.0) || !(length > 0.0) || !(target > 0.0) || end > DurationLocked() + 1e-6)
        return;
    SplitAt(start);
    SplitAt(end);
    // Only the composition side is scaled, which is what changes the speed. Squeezing [2, 4) into
    // 1 s gives factor 0.5: a segment [3, 4) becomes [2.5, 3) and one starting at 4 moves to 3.
    const double factor = target / length;
    for (Segment& s : m_Segments)
    {
        if (s.start >= end - kEpsilon)
            s.start += target - length;
        else if (s.start >= start - kEpsilon)
        {
            s.start = start + (s.start - start) * factor;
            s.duration *= factor;
        }
    }
    ++m_Edits;
}

void AVMutableComposition::removeTimeRange(const CMTimeRange& range)
{
    const double start = Seconds(range.start), length = Seconds(range.duration);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!(start >= 0.0) || !(length > 0.0))
        return;
    // A range running past the end is cut there, so later starts move by the time really removed:
    // dropping [1, 3) brings a segment at 3 to 1.
    const double end = std::min(start + length, DurationLocked());
    SplitAt(start);
    SplitAt(end);
    std::vector<Segment> kept;
    for (Segment s : m_Segments)
    {
        if (s.start >= start - kEpsilon && s.start < end - kEpsilon)
            continue;
        if (s.start >= end - kEpsilon)
            s.start -= end - start;
        kept.push_back(s);
    }
    m_Segments.swap(kept);
    ++m_Edits;
}

std::vector<AVAssetTrack> AVMutableComposition::tracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tracks;
}

CMTime AVMutableComposition::duration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return CMTimeMakeWithSeconds(DurationLocked(), 1000000000);
}

bool AVMutableComposition::isPlayable() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const Segment& s : m_Segments)
        if (!s.source || !s.source->isPlayable())
            return false;
    // An empty composition is not playable.
    return !m_Segments.empty();
}

std::vector<AVMutableComposition::Segment> AVMutableComposition::segments() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Segments;
}

bool AVMutableComposition::SegmentAt(double seconds, Segment* segment) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Segments.empty() || !(seconds >= -kEpsilon) || seconds > DurationLocked() + kEpsilon)
        return false;
    // The first segment ending after the time holds it, so a shared edge belongs to the later
    // segment. At the very end none matches and the last one is given.
    for (const Segment& s : m_Segments)
        if (seconds < s.start + s.duration)
        {
            *segment = s;
            return true;
        }
    *segment = m_Segments.back();
    return true;
}

uint64_t AVMutableComposition::editCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Edits;
}

bool MapToSource(const AVAsset& asset, double seconds, SourcePosition* position)
{
    if (const AVMutableComposition* composition = dynamic_cast<const AVMutableComposition*>(&asset))
    {
        AVMutableComposition::Segment s;
        if (!composition->SegmentAt(seconds, &s) || !s.source || s.duration <= 0.0)
            return false;
        position->source = s.source;
        position->rate = s.sourceDuration / s.duration;
        // The clamp absorbs the slack SegmentAt allows at both ends. For a segment [2, 3) showing
        // source [10, 12), time 2.5 at rate 2 maps to 11.
        position->seconds = s.sourceStart + std::clamp(seconds - s.start, 0.0, s.duration) * position->rate;
        return true;
    }
    const AVURLAsset* url = dynamic_cast<const AVURLAsset*>(&asset);
    if (!url)
        return false;
    // Needs an asset owned by a shared_ptr; the position then shares that ownership.
    position->source = std::const_pointer_cast<AVURLAsset>(url->shared_from_this());
    position->seconds = std::max(seconds, 0.0);
    position->rate = 1.0;
    return true;
}
} // namespace avfoundation
