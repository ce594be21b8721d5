// The mail profiles of an administered server: named SMTP configurations it keeps. The
// relay does not offer this service: the console calls it on whatever server it is
// connected to. Methods are invoked by GUID and position: their order is part of the
// format.
#pragma once

#include <string>

#include "framework/core/ServiceDeclare.h"
#include "framework/mail/ParametresInternet.h"

KV_RECORD(TypeConfigOAuthSmtp, KV_CHAMP(TypeConfigOAuthSmtp, Scenario), KV_CHAMP(TypeConfigOAuthSmtp, IdClient),
          KV_CHAMP(TypeConfigOAuthSmtp, SecretClient), KV_CHAMP(TypeConfigOAuthSmtp, PointTermAutorisation),
          KV_CHAMP(TypeConfigOAuthSmtp, PointTermJeton), KV_CHAMP(TypeConfigOAuthSmtp, PointTermPeripherique),
          KV_CHAMP(TypeConfigOAuthSmtp, Etendue), KV_CHAMP(TypeConfigOAuthSmtp, Pkce),
          KV_CHAMP(TypeConfigOAuthSmtp, AvecJetons), KV_CHAMP(TypeConfigOAuthSmtp, JetonAcces),
          KV_CHAMP(TypeConfigOAuthSmtp, JetonActualisation), KV_CHAMP(TypeConfigOAuthSmtp, ExpirationJetonAcces))
KV_RECORD(TypeConfigSmtp, KV_CHAMP(TypeConfigSmtp, NomServeur), KV_CHAMP(TypeConfigSmtp, PortTcpServeur),
          KV_CHAMP(TypeConfigSmtp, AvecAuthentification), KV_CHAMP(TypeConfigSmtp, Identifiant),
          KV_CHAMP(TypeConfigSmtp, GenreAuthentification), KV_CHAMP(TypeConfigSmtp, MotDePasse),
          KV_CHAMP(TypeConfigSmtp, ConfigOAuth), KV_CHAMP(TypeConfigSmtp, TLSImplicite),
          KV_CHAMP(TypeConfigSmtp, SansChiffrement), KV_CHAMP(TypeConfigSmtp, AccepterAnciennesVersionsTLS),
          KV_CHAMP(TypeConfigSmtp, TimeOut), KV_CHAMP(TypeConfigSmtp, Confirmes))
KV_RECORD(TypeProfilMessagerie, KV_CHAMP(TypeProfilMessagerie, Identifiant), KV_CHAMP(TypeProfilMessagerie, Nom),
          KV_CHAMP(TypeProfilMessagerie, ConfigSmtp))

class IServiceProfilsMessagerie : public virtual IInterface
{
public:
  KV_INTERFACE("{1330864F-3299-43DA-BD1D-46D3CA183B87}")
  virtual TArrayProfilMessagerie RecupererListe() = 0;
  virtual void AjouterProfil(const TypeProfilMessagerie& AProfil) = 0;
  virtual void ModifierProfil(const std::string& AIdentifiant, const TypeProfilMessagerie& AProfil) = 0;
  virtual void SupprimerProfil(const std::string& AIdentifiant) = 0;
};
KV_SERVICE(IServiceProfilsMessagerie, IInterface, (RecupererListe), (AjouterProfil, "AProfil"),
           (ModifierProfil, "AIdentifiant", "AProfil"), (SupprimerProfil, "AIdentifiant"))
