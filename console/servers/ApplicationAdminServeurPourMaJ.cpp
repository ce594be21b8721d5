#include "console/servers/ApplicationAdminServeurPourMaJ.h"

KV_CLASSE_IMPL(TApplicationAdminServeurPourMaJ)

TApplicationAdminServeurPourMaJ::TApplicationAdminServeurPourMaJ(IInformationApplication* AInformation,
                                                                 TypeGenreApplicationKovalin AGenreServeur)
    : TApplicationKovalinVcl(AInformation, nullptr, false), FGenreServeur(AGenreServeur)
{
}

void TApplicationAdminServeurPourMaJ::Demarrer() { throw EAbort(); }
