#pragma once
// In-place inputs typed over a list cell.
