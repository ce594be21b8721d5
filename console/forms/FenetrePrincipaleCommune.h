// The common main-window base.
#pragma once
