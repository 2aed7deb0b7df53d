'icon.dmi' '\n' 'it\'s'
