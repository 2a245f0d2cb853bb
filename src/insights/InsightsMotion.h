#pragma once

// Where the insights screen's animations stand: whether the cards are in place ("animate") and how
// long ago they were sent there. Every figure computes its progress from that time alone.
struct InsightsMotion {
    bool animate = true;
    double seconds = settleSeconds; // since animate turned true
    double valueSeconds = settleSeconds; // since the figures last changed in place

    // Past this every animation of the screen has ended.
    static constexpr double settleSeconds = 2.0;

    [[nodiscard]] static InsightsMotion inPlace() { return {}; }
    [[nodiscard]] static InsightsMotion startPose() { return { false, 0, settleSeconds }; }

    // The card's entrance, 0 (start pose) to about 1 (a spring, delayed 0.04 s per position).
    [[nodiscard]] double entrance(int position) const;
    // The big figures count up (ease-out 0.6 s).
    [[nodiscard]] double count() const;
    // The gauges sweep (ease-out 0.65 s).
    [[nodiscard]] double gauge() const;
    // The share and pace bars grow one after another (ease-out 0.5 s, delayed 0.1 + 0.035 s per row).
    [[nodiscard]] double bar(int index) const;
    // The heatmap's active days grow in the order of the month (a spring, 0.1 + 0.012 s per day).
    [[nodiscard]] double heatCell(int index) const;
    // A figure that changed in place moves to its new value (ease-out 0.45 s).
    [[nodiscard]] double valueChange() const;
    [[nodiscard]] bool settled() const { return animate && seconds >= settleSeconds && valueSeconds >= settleSeconds; }
};
