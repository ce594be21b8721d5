#include "console/servers/FrameConfigMajAS.h"

TKVSkinFrame* TInstanciateurConfigMajAS::Instancier(QWidget* AOwner)
{
  return new TKVSkinFrame(AOwner);
}
