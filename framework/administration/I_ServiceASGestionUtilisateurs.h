// What a console needs of a server's user base before any administrator can log in: the
// rules a new password follows, and the creation of the first super-administrator.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ServiceDeclare.h"
#include "framework/administration/Type_OptionsGenerationMotDePasse.h"
#include "framework/transport/Type_LoginChiffre.h"

class IServiceASGestionUtilisateurs : public virtual IInterface
{
public:
  KV_INTERFACE("{44FFB2C3-5A04-4964-AE38-CD34CAE9872D}")
  virtual void RecupererOptionsGenerationMotDePasse(std::int32_t& ATailleMin, TypeOptionsGenerationMotDePasse& AOptions) = 0;
  virtual void CreerPremierSuperAdministrateur(const std::string& ANom, const std::string& APrenom, const TypeLoginChiffre& ALogin,
                                               const TypeMotDePasseChiffre& AMotDePasse) = 0;
};
KV_SERVICE(IServiceASGestionUtilisateurs, IInterface,
           (RecupererOptionsGenerationMotDePasse, KvSortie("ATailleMin"), KvSortie("AOptions")),
           (CreerPremierSuperAdministrateur, "ANom", "APrenom", "ALogin", "AMotDePasse"))
