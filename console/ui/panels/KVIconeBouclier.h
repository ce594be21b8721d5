// The small shield icon shown beside actions that need the administrator's rights.
#pragma once

class TBitmap;

class TBitmapHelper
{
public:
  TBitmapHelper() = delete;
  // The icon theme's shield in its small size, transparent; false, the bitmap untouched,
  // when the theme has none.
  static bool LoadShieldIcon(TBitmap& ABitmap);
};
