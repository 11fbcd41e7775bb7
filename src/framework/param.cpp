// param
