#include "framework/peers/ConnecteurReseau.h"

#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/transport/KvZororo.h"

KV_CLASSE_IMPL(TConnecteurReseau)

TConnecteurReseau::TConnecteurReseau(TKvClientServeur* AClientServeur)
    : TObjetInterfacable(true), FClientServeur(AClientServeur)
{
}

TGestionnaireInvocateursMultiples& TConnecteurReseau::GestionnaireEvenements()
{
  return FClientServeur->GetGestionnaireEvenements();
}

bool TConnecteurReseau::Connecte(std::int32_t AIdentConnexion) { return FClientServeur->ConnexionOuverte(AIdentConnexion); }

void TConnecteurReseau::EnvoyerOrdreReseau(std::int32_t AIdentConnexion, const TGUID& AIdSource, const TGUID& AIdCible,
                                           std::int32_t AIdEchange, std::int32_t AFlags, const TBytes& AOctets)
{
  if (!Connecte(AIdentConnexion))
  {
    if ((AFlags & FLAGS_ENVOI_SANS_CONNEXION) != 0) return;
    throw EAbort(LoadResString(I_ConnecteurReseau_RS_EnvoiSurConnexionClose));
  }
  FClientServeur->EnvoyerOrdreReseau(AIdentConnexion, AIdSource, AIdCible, AIdEchange, AFlags, AOctets);
  if (!Connecte(AIdentConnexion)) throw EAbort(LoadResString(I_ConnecteurReseau_RS_EnvoiSurConnexionClose));
}

void TConnecteurReseau::Deconnecter(std::int32_t AIdentConnexion, std::uint8_t ACause, const std::string& ATexte)
{
  FClientServeur->DeconnexionDeForce(AIdentConnexion, Format("%d", {static_cast<std::int32_t>(ACause)}), ATexte);
}
