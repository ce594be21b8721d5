// The display tab strip.
#pragma once
