// The editing layer's answers to the service slots that graphics declares
// for it: alerts through the translation table, the editor's attributes,
// busy cursor and user break, the hit tolerance, and the editing view's
// bounds, visibility and invalidation, and the tool box's active tool (its
// drawing hook, the Hand tool's mouse state, an operation in progress). The drawing core's start-up installs
// them; tests install them for their length.
#pragma once

void InstallEditingSeams();
// Puts graphics' defaults back.
void UninstallEditingSeams();
