#include "console/servers/FrameUtilisateursConnectesAS.h"

#include "console/framework/ColonnesUtilisateursConnectes.h"

TInstanciateurUtilisateurConnectesAS::TInstanciateurUtilisateurConnectesAS(TEntiteAdministrable* AEntite,
                                                                           IGestionColonneApplication* AColonnes)
    : TInstanciateurFrameAS(AEntite), FColonnes(AColonnes)
{
}

TKVSkinFrame* TInstanciateurUtilisateurConnectesAS::Instancier(QWidget* AOwner)
{
  return new TKVSkinFrame(AOwner);
}
