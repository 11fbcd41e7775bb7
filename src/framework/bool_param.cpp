// bool_param
