#pragma once

// Registers the showcase's components so the stand template can be instantiated.
void RegisterShowcaseComponents();
