/// @file
/// The process-wide objects a debugging run changes (the reporter's collection, counts,
/// threshold and contexts, the catalogues' languages, the scanner's vocabulary, the running
/// configuration, the simulation service's model, the engine's phase snapshot and random
/// generators, the bounds of the sequence probability, the XML writer's settings), and the way back
/// to how a program starts. A test that runs many sessions in one process puts a guard around each.
#pragma once

/// Puts every process-wide object back as it is when the program starts: no simulation, no
/// collection, counts 0, threshold 1, no context, default languages, a configuration read
/// afresh on next use, generators on their default seeds, the XML writer's default settings.
void resetProcessState();

/// Resets on construction and again on destruction, so that whatever a test left behind
/// reaches neither the next test nor the rest of the process.
class CProcessStateGuard {
public:
    CProcessStateGuard() { resetProcessState(); }
    ~CProcessStateGuard() { resetProcessState(); }
    CProcessStateGuard(const CProcessStateGuard&) = delete;
    CProcessStateGuard& operator=(const CProcessStateGuard&) = delete;
};
