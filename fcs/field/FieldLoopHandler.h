#pragma once

struct FieldCommand;

// What the field loop drives: the phase machine and the robots' links.
class FieldLoopHandler {
public:
    virtual ~FieldLoopHandler() = default;
    // A command taken from the queue, before the tick it came in for.
    virtual void apply(const FieldCommand& command) = 0;
    // After the commands taken together have all been carried out: what they
    // changed is shown once, and never between the stops of one batch.
    virtual void applied() {}
    // One tick: the phase machine advances and every control message is written.
    // lateTicks counts this tick and any it replaced as late (0 on time).
    virtual void tick(int lateTicks) = 0;
};
