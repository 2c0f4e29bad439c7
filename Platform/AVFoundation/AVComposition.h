#pragma once
// A mutable composition: time ranges of URL assets laid on one timeline,
// each range possibly scaled (played faster or slower). Its tracks are the
// inserted assets' tracks, one per track of the first insertion. The player
// maps composition times to the source's times through it. Edits on the
// main thread; the mapping may be read on any thread.

#include "Platform/AVFoundation/AVAsset.h"

#include <memory>
#include <mutex>
#include <vector>

namespace avfoundation
{
class AVMutableComposition : public AVAsset
{
public:
    static std::shared_ptr<AVMutableComposition> composition();

    // A range of a loaded URL asset's timeline (or of another composition's),
    // inserted at a time of this one (at most its duration); what follows
    // moves later. False with the error when the asset is not loaded or the
    // range is empty or outside the asset.
    bool insertTimeRange(const CMTimeRange& range, const std::shared_ptr<AVAsset>& asset, const CMTime& atTime, AVErrorRef* error);
    // The range plays in the given duration from now on; what follows moves.
    // A range outside the composition, empty, or a duration not positive:
    // nothing changes.
    void scaleTimeRange(const CMTimeRange& range, const CMTime& duration);
    void removeTimeRange(const CMTimeRange& range);

    std::vector<AVAssetTrack> tracks() const override;
    CMTime duration() const override;
    bool isPlayable() const override;

    // One stretch of the timeline: [start, start + duration) of the
    // composition shows [sourceStart, sourceStart + sourceDuration) of the
    // source, evenly.
    struct Segment
    {
        double start = 0;
        double duration = 0;
        double sourceStart = 0;
        double sourceDuration = 0;
        std::shared_ptr<AVURLAsset> source;
    };
    std::vector<Segment> segments() const;
    // The segment holding a composition time (the last one at the end);
    // false past the end or when empty.
    bool SegmentAt(double seconds, Segment* segment) const;
    // How many edits have been made (a player re-reads the mapping on a change).
    uint64_t editCount() const;

private:
    AVMutableComposition() = default;
    double DurationLocked() const;
    void SplitAt(double seconds);

    mutable std::mutex m_Mutex;
    std::vector<Segment> m_Segments;
    std::vector<AVAssetTrack> m_Tracks;
    uint64_t m_Edits = 0;
};

// A composition time's position in its source; false where the composition
// shows nothing.
struct SourcePosition
{
    std::shared_ptr<AVURLAsset> source;
    double seconds = 0;
    // Source seconds per composition second there.
    double rate = 1;
};
bool MapToSource(const AVAsset& asset, double seconds, SourcePosition* position);
} // namespace avfoundation
